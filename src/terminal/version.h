// The program's version, written once: the status line, the error log's heading, --version,
// --check's first line and the package (CMakeLists.txt reads it from here) all take it.
#pragma once

#include <string_view>

namespace corvreel {

inline constexpr std::string_view kProgramVersion = "2.0";

}  // namespace corvreel
