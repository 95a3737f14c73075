// What the sysop tells the door about callers' terminals: the character set they show and the
// ANSI music they play. Main reads both from the environment; the door applies them to the
// caller's line only (the sysop's console and speaker are unchanged).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvreel {

// CORVREEL_CALLER_CHARSET: code page 437 as the game draws it (hosts that translate expect that),
// UTF-8, or asked of the terminal before the first screen.
enum class CharsetChoice : std::uint8_t { kCp437, kUtf8, kAuto };

// CORVREEL_MUSIC: how a tune opens. Classic ESC [ M, BANSI's ESC [ N, CTerm's ESC [ |, no music
// sequence at all, or chosen from what the terminal says it is.
enum class MusicDialect : std::uint8_t { kClassic, kBansi, kCterm, kOff, kAuto };

struct CallerSettings {
  CharsetChoice charset = CharsetChoice::kCp437;
  MusicDialect music = MusicDialect::kClassic;
};

// The settings from the environment's texts (nullptr when a name is unset). Letter case does not
// matter; "utf-8" is "utf8". A text that is none of the choices leaves that setting as it is
// when unset.
CallerSettings ReadCallerSettings(const char* charset, const char* music);

// The bytes that play a tune (a text beginning "MB" or "MF") in a dialect: the introducer, the
// tune and byte 14. Empty when the dialect sends no music; auto not yet decided counts as classic.
std::string MusicSequence(MusicDialect dialect, std::string_view tune);

}  // namespace corvreel
