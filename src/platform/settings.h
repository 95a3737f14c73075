// The door's settings in its environment that take one of a few words: each setting's name and
// words, and the one reading of a value that the door and the game directory check share. The
// door keeps its default for a value none of the words name; the check names such a value with
// the words the door takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvreel {

struct Setting {
  std::string_view name;                    // the environment variable
  std::span<const std::string_view> words;  // what it takes, as the sysop writes them
  bool any_case;                            // whether the letter case of a value is free
};

// Which of the setting's words `value` is, as its place in `words`; nothing for any other value.
std::optional<std::size_t> SettingChoice(const Setting& setting, std::string_view value);

// The words a setting takes, as the check names them: "on or off", "cp437, utf8 or auto".
std::string SettingWords(const Setting& setting);

namespace settings {

inline constexpr std::string_view kTelnetWords[] = {"on", "off"};
inline constexpr std::string_view kLineWords[] = {"stdio"};
inline constexpr std::string_view kConsoleCharsetWords[] = {"cp437", "utf8"};
inline constexpr std::string_view kCallerCharsetWords[] = {"cp437", "utf8", "utf-8", "auto"};
inline constexpr std::string_view kMusicWords[] = {"classic", "bansi", "cterm", "off", "auto"};

// Whether the door speaks telnet on the caller's line, over the line's default.
inline constexpr Setting kTelnet{"CORVREEL_TELNET", kTelnetWords, true};
// The caller on standard input and output, whatever the drop file says.
inline constexpr Setting kLine{"CORVREEL_LINE", kLineWords, true};
// The sysop's console in code page 437 or UTF-8, over the locale's choice.
inline constexpr Setting kConsoleCharset{"CORVREEL_CONSOLE_CHARSET", kConsoleCharsetWords, false};
// The caller's character set (terminal/caller_settings.h).
inline constexpr Setting kCallerCharset{"CORVREEL_CALLER_CHARSET", kCallerCharsetWords, true};
// The caller's ANSI music dialect (terminal/caller_settings.h).
inline constexpr Setting kMusic{"CORVREEL_MUSIC", kMusicWords, true};

// CORVREEL_COM1 to CORVREEL_COM4 name the device of each port, or this word for the caller on
// the door's standard input and output.
inline constexpr int kPortCount = 4;
inline constexpr std::string_view kStdio = "stdio";
// The setting of a port name, "CORVREEL_COM2" for "COM2:" (or "COM2").
inline std::string PortSetting(std::string_view port) {
  return "CORVREEL_" + std::string(port.substr(0, port.find(':')));
}

// Every setting of words, in the order the check names them.
inline constexpr const Setting* kAll[] = {&kLine, &kTelnet, &kConsoleCharset, &kCallerCharset,
                                          &kMusic};

}  // namespace settings
}  // namespace corvreel
