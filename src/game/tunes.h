// The casino's tunes, in ANSI music notation (see terminal/music.h), sent through
// Door::PlaySound in the player's sound mode.
#pragma once

#include <string_view>

namespace corvreel::tunes {

inline constexpr std::string_view kClick = "MBO3L44F";
inline constexpr std::string_view kWelcome = "MBO1T150L16ABCDEFG>ABCDEFG>ABCDEFG>ABCDEFL2G";
inline constexpr std::string_view kMenu = "MFO4T255L64ABCDEFG";
inline constexpr std::string_view kHandle = "MBO0T255L22CDEFGAB>C";
inline constexpr std::string_view kReelStop1 = "MBO1T55L64CP64";
inline constexpr std::string_view kReelStop2 = "MBO1T55L64EP64";
inline constexpr std::string_view kReelStop3 = "MBO2T55L64CP64";
inline constexpr std::string_view kWin = "MFO0T180L34A>A>A>ABCDEFGO0T180L34A>A>A>ABCDEFG";
inline constexpr std::string_view kFanfare = "MBO2T150L16GP64>L20CP64EP64L6GP64L16EP64L3GL64P64";
inline constexpr std::string_view kMugger = "MBO3L32EP64GP64A";

}  // namespace corvreel::tunes
