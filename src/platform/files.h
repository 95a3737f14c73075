// Files of the game directory. A sysop may install FIRST.IMG as first.img: the game finds its
// files whatever the case of their names.
#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace corvreel {

// The ordinary file that `name` (which may hold a directory part, relative to `dir`) names,
// letter case ignored in its last part; an exact match wins. Nothing when there is none.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name);

// What stands under `name` in `dir` (letter case ignored in its last part) when it is no
// ordinary file: "a directory", "a named pipe", "a device" or "a socket"; empty when an ordinary
// file or nothing is there.
std::string NotAnOrdinaryFile(const std::filesystem::path& dir, std::string_view name);

// Throws the Failure for a file FindFile did not find: one that is there but is no ordinary file
// (a directory, a named pipe, a device, a socket) is named as what it is (code 64), and one that
// is not there at all is a missing file or path (53, 76). The failure is raised at `where`, the
// reader that looked for the file.
[[noreturn]] void ThrowFileNotFound(const std::filesystem::path& dir, std::string_view name,
                                    std::source_location where = std::source_location::current());

// What this process may do with a file or directory, judged by the system as it would judge an
// open (effective user and groups, read-only mounts). Opens nothing.
enum class Access { kRead, kReadWrite };
// 0 when the access is allowed, else the errno that refuses it (ENOENT for no such file).
int AccessError(const std::filesystem::path& path, Access access);

// Writes all of `bytes` to `fd`, or returns the errno that stopped it (0 when all went out).
int WriteAll(int fd, std::string_view bytes);

// The whole content of a file; throws a Failure naming `device` when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path, const std::string& device);
// The first `most` bytes of a file (all of a shorter one): a file from outside read without
// holding more of it than its reader needs.
std::string ReadFileHead(const std::filesystem::path& path, const std::string& device,
                         std::size_t most);

}  // namespace corvreel
