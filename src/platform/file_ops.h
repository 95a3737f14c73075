// Small file operations beyond reading and replacing whole files: a file made only when it is
// not there (a lock or a secret), a line added to a list another program also writes, a file
// from outside read no further than a bound, and a private file read only while it is private.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvreel {

// The mode every file the game makes is asked for: read and write for everybody, less what the
// umask takes away, as for any new file. A BBS whose players run under accounts of one group
// sets umask 002 (and a setgid game directory, whose group new files take) and every node's user
// may then read and write each file another node made. Folders are asked for 0777 likewise.
inline constexpr mode_t kNewFileMode = 0666;

// `mode` less this process's umask: what the system gives a file made with that mode. For a file
// made some other way (mkstemp makes its files private) and given its mode by hand.
mode_t Umasked(mode_t mode);

// Makes the file with `content` and `mode` (less the umask), flushed to disk; false, with nothing
// changed, when a file of that name is there already. Other failures throw a Failure naming
// `device`.
bool CreateNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode,
                   const std::string& device);

// Adds `line` (ending with LF) to the end of the file, made when missing, in one write, and
// flushes it (and, for a file it made, its folder). A last line left without its LF is ended first,
// so the new line stands alone. Failures throw a Failure naming `device`.
void AppendLine(const std::filesystem::path& path, std::string_view line,
                const std::string& device);

// At most `limit` + 1 bytes of an ordinary file (so that a longer one shows as longer); nothing
// for a missing file, a link, a device or a pipe. Never blocks on what is no ordinary file.
std::optional<std::string> ReadAtMost(const std::filesystem::path& path, std::size_t limit);

// At most `limit` bytes of a file that belongs to this user and that nobody else may read or
// write; `fault` says in words what is wrong when it is not so.
struct PrivateRead {
  std::optional<std::string> bytes;
  std::string fault;
};
PrivateRead ReadPrivateFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace corvreel
