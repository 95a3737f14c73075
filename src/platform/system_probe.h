// What the check of a game directory asks the machine beyond the directory's own files: the
// door's environment, the device each port stands for, and the file system the directory is
// on. The program hands in the Linux answers (platform/linux); tests hand in their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_info.h"

namespace corvreel {

// The file systems that matter to nodes sharing a game directory.
enum class FileSystemKind { kLocal, kNfs, kCifs, kSmb };

struct FileSystemInfo {
  int error = 0;  // the errno that kept the file system from being known; 0 when known
  FileSystemKind kind = FileSystemKind::kLocal;
  std::optional<MountEntry> mount;  // a network file system's mount, when the list shows it
};

// What a line handed over in DOOR32.SYS turns out to be in this process.
enum class HandedOverKind { kStandardIo, kSocket, kTerminal };

class SystemProbe {
 public:
  virtual ~SystemProbe() = default;
  // An environment variable's value; nothing when it is unset.
  virtual std::optional<std::string> Variable(std::string_view name) = 0;
  // The names of every environment variable that is set.
  virtual std::vector<std::string> VariableNames() = 0;
  // The device a port name ("COM1:") stands for, as the door would open it; "stdio" for the
  // door's standard input and output; empty for a name the door does not know.
  virtual std::string PortDevice(std::string_view port) = 0;
  // What the DOOR32.SYS line of `type` and `handle` is here, as the door would take it.
  virtual HandedOverKind HandedOver(int type, long handle) = 0;
  // What descriptor `handle` is in this process, in a few words ("a connected socket", "a pipe",
  // "a datagram socket", "a file", "not open", ...).
  virtual std::string DescribeDescriptor(long handle) {
    static_cast<void>(handle);
    return "not open";
  }
  // True when the door's standard input or output is a terminal.
  virtual bool StandardIoIsTerminal() { return false; }
  // Whether the door would speak telnet on a line whose default is `by_default`.
  virtual bool TelnetWanted(bool by_default) = 0;
  // True when the check runs as root, whom file permissions do not stop.
  virtual bool Superuser() = 0;
  // The file system that holds `dir`.
  virtual FileSystemInfo FileSystemOf(const std::filesystem::path& dir) = 0;
};

}  // namespace corvreel
