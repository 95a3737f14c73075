// Files of the game directory. A sysop may install FIRST.IMG as first.img: the game finds its
// files whatever the case of their names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvreel {

// The ordinary file that `name` (which may hold a directory part, relative to `dir`) names,
// letter case ignored in its last part; an exact match wins. Nothing when there is none.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name);

// The whole content of a file; throws a Failure naming `device` when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path, const std::string& device);

}  // namespace corvreel
