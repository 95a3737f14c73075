#include "terminal/caller_settings.h"

#include "terminal/text.h"

namespace corvreel {

CallerSettings ReadCallerSettings(const char* charset, const char* music) {
  CallerSettings settings;
  if (charset != nullptr) {
    const std::string choice = Upper(charset);
    if (choice == "CP437") settings.charset = CharsetChoice::kCp437;
    if (choice == "UTF8" || choice == "UTF-8") settings.charset = CharsetChoice::kUtf8;
    if (choice == "AUTO") settings.charset = CharsetChoice::kAuto;
  }
  if (music != nullptr) {
    const std::string choice = Upper(music);
    if (choice == "CLASSIC") settings.music = MusicDialect::kClassic;
    if (choice == "BANSI") settings.music = MusicDialect::kBansi;
    if (choice == "CTERM") settings.music = MusicDialect::kCterm;
    if (choice == "OFF") settings.music = MusicDialect::kOff;
    if (choice == "AUTO") settings.music = MusicDialect::kAuto;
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
