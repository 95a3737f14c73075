/*
 * Decides whether the sysop's console gets UTF-8, from the charset setting or else the locale's
 * name, and writes code page 437 text to the console, converted first when UTF-8 is wanted.
 */
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/linux/linux_platform.h"
#include "platform/settings.h"

namespace corvreel::linux_platform {

bool ConsoleWantsUtf8() {
  if (const char* choice = std::getenv(settings::kConsoleCharset.name.data())) {
    // The words are "cp437" and "utf8", in that order.
    if (const auto word = SettingChoice(settings::kConsoleCharset, choice)) return *word == 1;
  }
  const char* locale = nullptr;
  // The first of these that is set and not empty wins.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(variable);
    if (locale != nullptr && *locale != '\0') break;
  }
  if (locale == nullptr) return false;
  const std::string_view name(locale);
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  // The codeset runs from after the dot to an '@' or the end; "en_GB.utf8@euro" gives "utf8". With
  // no '@', find gives npos and substr stops at the end.
  const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  std::string folded;  // "UTF-8", "utf8", "Utf-8" alike
  for (const char c : codeset) {
    if (c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

void LinuxConsole::Write(std::string_view cp437) {
  if (fd_ < 0) return;
  const std::string converted = utf8_ ? Cp437ToUtf8(cp437) : std::string();
  std::string_view bytes = utf8_ ? std::string_view(converted) : cp437;
  // The sysop's screen is best effort: a closed console never stops the caller's visit.
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop goes on; EINTR is retried, while an error
    // or zero bytes ends the write.
    const ssize_t done = write(fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace corvreel::linux_platform
