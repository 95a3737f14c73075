// A game directory shared by players' accounts of one group: umask 002 and a setgid directory of
// a group other than this user's own, as a BBS that runs each player under an account sets it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvreel::testing {

// A group this process may give a directory other than its own: any for root, else one of its
// supplementary groups; nothing when it has none.
inline std::optional<gid_t> OtherGroup() {
  if (::geteuid() == 0) return static_cast<gid_t>(4242);
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  groups.resize(
      static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  for (const gid_t group : groups) {
    if (group != ::getegid()) return group;
  }
  return std::nullopt;
}

// Sets umask 002 for its life and makes `dir` a setgid directory of OtherGroup() (of this user's
// own group when there is no other).
class SharedGroupDir {
 public:
  explicit SharedGroupDir(const std::filesystem::path& dir) : old_mask_(::umask(002)) {
    group = OtherGroup().value_or(::getegid());
    EXPECT_EQ(::chown(dir.c_str(), static_cast<uid_t>(-1), group), 0);
    EXPECT_EQ(::chmod(dir.c_str(), 02775), 0);
  }
  ~SharedGroupDir() { ::umask(old_mask_); }
  SharedGroupDir(const SharedGroupDir&) = delete;
  SharedGroupDir& operator=(const SharedGroupDir&) = delete;

  // What is wrong with a file the game made in the directory: not readable and writable by the
  // group, or not of the directory's group. Empty when all is right.
  std::string Fault(const std::filesystem::path& file) const {
    struct stat about {};
    if (::lstat(file.c_str(), &about) != 0) return file.filename().string() + " is missing";
    const mode_t mode = about.st_mode & 07777;
    std::string fault;
    if (mode != 0664) fault += file.filename().string() + " has mode " + Octal(mode) + "; ";
    if (about.st_gid != group) {
      fault += file.filename().string() + " has group " + std::to_string(about.st_gid) + "; ";
    }
    return fault;
  }

  gid_t group;

 private:
  static std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
  }
  mode_t old_mask_;
};

}  // namespace corvreel::testing
