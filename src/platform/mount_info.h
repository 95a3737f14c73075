// Where a directory is mounted, as Linux lists its mounts in /proc/self/mountinfo, and which
// options of a network mount keep record locks on this machine only. Bytes in, facts out: the
// reading of the list itself is in platform/linux.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvreel {

// One line of mountinfo:
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// (mount id, parent id, device, root, mount point, mount options, optional fields, "-", file
// system type, source, super-block options). Blanks and other bytes in paths come as \ooo.
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;
  std::string mount_point;
  std::string mount_options;
  std::string fs_type;
  std::string source;
  std::string super_options;
};

// One line read; nothing when it is not a mountinfo line.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);

// The mount of the file system with device numbers major:minor that holds `path` (an absolute
// path with no symbolic links): of the mounts of that device, the one whose mount point is the
// longest leading part of `path`; when none holds it, the first listed. Nothing when the list
// has no mount of that device.
std::optional<MountEntry> FindMount(std::string_view mountinfo, unsigned major, unsigned minor,
                                    std::string_view path);

// The options of a network mount under which POSIX record locks do not reach the other
// machines: "nolock", "local_lock=posix" and "local_lock=all" (NFS), "nobrl" (CIFS/SMB).
// "local_lock=flock" keeps only flock() locks local and "local_lock=none" none. In the order the
// mount lists them; empty when locks are shared.
std::vector<std::string> LocalOnlyLockOptions(const MountEntry& mount);

}  // namespace corvreel
