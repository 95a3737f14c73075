#include "platform/mount_info.h"

#include <charconv>

namespace corvreel {
namespace {

// The next blank-separated field of a line, taken off its front; empty at the end.
std::string_view NextField(std::string_view& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

// A path or name as mountinfo escapes it: \ and three octal digits stand for one byte.
std::string Unescape(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto octal = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '7'; };
    if (text[at] == '\\' && at + 3 < text.size() && octal(at + 1) && octal(at + 2) &&
        octal(at + 3)) {
      const int value = (text[at + 1] - '0') * 64 + (text[at + 2] - '0') * 8 + (text[at + 3] - '0');
      plain += static_cast<char>(value & 0xFF);
      at += 3;
    } else {
      plain += text[at];
    }
  }
  return plain;
}

bool ReadUnsigned(std::string_view text, unsigned& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Each comma-separated option of a list, in order.
std::vector<std::string_view> Options(std::string_view list) {
  std::vector<std::string_view> options;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    if (comma > 0) options.push_back(list.substr(0, comma));
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return options;
}

// True when `path` lies at or below the directory `mount_point`.
bool Under(std::string_view path, std::string_view mount_point) {
  if (mount_point == "/") return path.starts_with('/');
  return path.starts_with(mount_point) &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

}  // namespace

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  MountEntry entry;
  unsigned id = 0;
  if (!ReadUnsigned(NextField(line), id) || !ReadUnsigned(NextField(line), id)) return {};
  const std::string_view device = NextField(line);
  const std::size_t colon = device.find(':');
  if (colon == std::string_view::npos || !ReadUnsigned(device.substr(0, colon), entry.major) ||
      !ReadUnsigned(device.substr(colon + 1), entry.minor)) {
    return {};
  }
  entry.root = Unescape(NextField(line));
  entry.mount_point = Unescape(NextField(line));
  entry.mount_options = NextField(line);
  if (entry.root.empty() || entry.mount_point.empty() || entry.mount_options.empty()) return {};
  // Optional fields ("shared:1", "master:2") up to the lone "-".
  for (std::string_view field = NextField(line); field != "-"; field = NextField(line)) {
    if (field.empty()) return {};
  }
  entry.fs_type = Unescape(NextField(line));
  entry.source = Unescape(NextField(line));
  entry.super_options = NextField(line);
  if (entry.fs_type.empty()) return {};
  return entry;
}

std::optional<MountEntry> FindMount(std::string_view mountinfo, unsigned major, unsigned minor,
                                    std::string_view path) {
  std::optional<MountEntry> found;
  bool found_holds_path = false;
  while (!mountinfo.empty()) {
    const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    std::optional<MountEntry> entry = ParseMountInfoLine(line);
    if (!entry || entry->major != major || entry->minor != minor) continue;
    const bool holds_path = Under(path, entry->mount_point);
    // A mount of the device that holds the path beats one that does not; of those, the deepest.
    const bool deeper = entry->mount_point.size() > (found ? found->mount_point.size() : 0);
    if (!found || (holds_path && (!found_holds_path || deeper))) {
      found = std::move(entry);
      found_holds_path = holds_path;
    }
  }
  return found;
}

std::vector<std::string> LocalOnlyLockOptions(const MountEntry& mount) {
  std::vector<std::string> local;
  for (const std::string_view list :
       {std::string_view(mount.mount_options), std::string_view(mount.super_options)}) {
    for (const std::string_view option : Options(list)) {
      // local_lock=flock keeps only flock() locks here: the POSIX record locks the door takes
      // still reach the server.
      const bool unsafe = option == "nolock" || option == "nobrl" || option == "local_lock=posix" ||
                          option == "local_lock=all";
      bool listed = false;
      for (const std::string& seen : local) listed = listed || seen == option;
      if (unsafe && !listed) local.emplace_back(option);
    }
  }
  return local;
}

}  // namespace corvreel
