/*
 * Answers the game directory check's questions about the environment, the caller's line and the
 * game folder on Linux. Environment lookups go through getenv and the environ list; port devices,
 * descriptor descriptions and the telnet choice are passed to linux_platform's free functions of
 * the same names. FileSystemOf classifies the folder by statfs's magic number, and only for a
 * network file system does it stat the folder's real path and search the mount list read from
 * `mountinfo_` by device number and path.
 */
#include "platform/linux/linux_system_probe.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/linux/descriptor_link.h"
#include "platform/linux/linux_link_opener.h"

namespace corvreel::linux_platform {
namespace {

// The magic numbers statfs reports for the network file systems (linux/magic.h, fs/smb).
constexpr unsigned long kNfsMagic = 0x6969;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;

FileSystemKind KindOf(unsigned long magic) {
  switch (magic) {
    case kNfsMagic:
      return FileSystemKind::kNfs;
    case kCifsMagic:
    case kSmb2Magic:
      return FileSystemKind::kCifs;
    case kSmbMagic:
      return FileSystemKind::kSmb;
    default:
      return FileSystemKind::kLocal;
  }
}

}  // namespace

std::optional<std::string> LinuxSystemProbe::Variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> LinuxSystemProbe::VariableNames() {
  std::vector<std::string> names;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    // An entry with no '=' makes find return npos, so the whole entry becomes the name.
    names.emplace_back(entry.substr(0, entry.find('=')));
  }
  return names;
}

std::string LinuxSystemProbe::PortDevice(std::string_view port) {
  return linux_platform::PortDevice(port);
}

HandedOverKind LinuxSystemProbe::HandedOver(int type, long handle) {
  switch (ClassifyHandedOver(type, handle)) {
    case HandedOverLine::kSocket:
      return HandedOverKind::kSocket;
    case HandedOverLine::kTerminal:
      return HandedOverKind::kTerminal;
    case HandedOverLine::kStandardIo:
      break;
  }
  // kStandardIo breaks out to this return, which also serves any value the switch does not name.
  return HandedOverKind::kStandardIo;
}

std::string LinuxSystemProbe::DescribeDescriptor(long handle) {
  return linux_platform::DescribeDescriptor(handle);
}

bool LinuxSystemProbe::StandardIoIsTerminal() {
  // Either end being a terminal is enough.
  return ::isatty(STDIN_FILENO) != 0 || ::isatty(STDOUT_FILENO) != 0;
}

bool LinuxSystemProbe::TelnetWanted(bool by_default) {
  return linux_platform::TelnetWanted(by_default);
}

bool LinuxSystemProbe::Superuser() {
  return ::geteuid() == 0;
}

FileSystemInfo LinuxSystemProbe::FileSystemOf(const std::filesystem::path& dir) {
  FileSystemInfo info;
  struct statfs file_system {};
  // On failure only the errno is filled in; kind keeps its default and no mount is looked up.
  if (::statfs(dir.c_str(), &file_system) != 0) {
    info.error = errno;
    return info;
  }
  // Masked to 32 bits, so a magic number sign-extended into the wider f_type still matches the
  // 32-bit constants.
  info.kind = KindOf(static_cast<unsigned long>(file_system.f_type) & 0xFFFFFFFFul);
  if (info.kind == FileSystemKind::kLocal) return info;

  struct stat folder {};
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(dir, error);
  // A folder whose real path or device cannot be found keeps its network kind with no mount.
  if (error || ::stat(real.c_str(), &folder) != 0) return info;
  std::ifstream list(mountinfo_, std::ios::binary);
  // A mount list that cannot be opened reads as an empty string.
  const std::string mounts(std::istreambuf_iterator<char>(list), {});
  info.mount = FindMount(mounts, major(folder.st_dev), minor(folder.st_dev), real.string());
  return info;
}

}  // namespace corvreel::linux_platform
