#include "terminal/caller_settings.h"

#include <iterator>

#include "platform/settings.h"

namespace corvreel {

CallerSettings ReadCallerSettings(const char* charset, const char* music) {
  CallerSettings settings;
  // In the order of the settings' words: cp437, utf8, utf-8, auto; classic, bansi, cterm, off,
  // auto.
  constexpr CharsetChoice kCharsets[] = {CharsetChoice::kCp437, CharsetChoice::kUtf8,
                                         CharsetChoice::kUtf8, CharsetChoice::kAuto};
  constexpr MusicDialect kDialects[] = {MusicDialect::kClassic, MusicDialect::kBansi,
                                        MusicDialect::kCterm, MusicDialect::kOff,
                                        MusicDialect::kAuto};
  static_assert(std::size(kCharsets) == std::size(settings::kCallerCharsetWords));
  static_assert(std::size(kDialects) == std::size(settings::kMusicWords));
  if (charset != nullptr) {
    if (const auto word = SettingChoice(settings::kCallerCharset, charset)) {
      settings.charset = kCharsets[*word];
    }
  }
  if (music != nullptr) {
    if (const auto word = SettingChoice(settings::kMusic, music)) settings.music = kDialects[*word];
  }
  return settings;
}

std::string MusicSequence(MusicDialect dialect, std::string_view tune) {
  // Every tune begins with its "M": classic music is ESC "[" and the tune, whose "M" is the
  // introducer's last byte; the other dialects put their own byte before the whole tune.
  std::string introducer;
  switch (dialect) {
    case MusicDialect::kOff:
      return {};
    case MusicDialect::kBansi:
      introducer = "\x1b[N";
      break;
    case MusicDialect::kCterm:
      introducer = "\x1b[|";
      break;
    case MusicDialect::kClassic:
    case MusicDialect::kAuto:
      introducer = "\x1b[";
      break;
  }
  return introducer + std::string(tune) + '\x0e';
}

}  // namespace corvreel
