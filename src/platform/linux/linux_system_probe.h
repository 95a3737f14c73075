// The Linux answers for the game directory check: the process environment, the ports'
// devices as the link opener finds them, and the file system from statfs and the mount list.
#pragma once

#include <string>

#include "platform/system_probe.h"

namespace corvreel::linux_platform {

class LinuxSystemProbe : public SystemProbe {
 public:
  // `mountinfo` is the mount list to read; the process's own unless a test names another.
  explicit LinuxSystemProbe(std::string mountinfo = "/proc/self/mountinfo")
      : mountinfo_(std::move(mountinfo)) {}
  std::optional<std::string> Variable(std::string_view name) override;
  std::vector<std::string> VariableNames() override;
  std::string PortDevice(std::string_view port) override;
  HandedOverKind HandedOver(int type, long handle) override;
  std::string DescribeDescriptor(long handle) override;
  bool StandardIoIsTerminal() override;
  bool TelnetWanted(bool by_default) override;
  bool Superuser() override;
  FileSystemInfo FileSystemOf(const std::filesystem::path& dir) override;

 private:
  std::string mountinfo_;
};

}  // namespace corvreel::linux_platform
