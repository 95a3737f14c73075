/*
 * Matches a setting's value against its words and joins those words into the phrase the check
 * prints.
 */
#include "platform/settings.h"

#include "platform/ascii_case.h"

namespace corvreel {

std::optional<std::size_t> SettingChoice(const Setting& setting, std::string_view value) {
  for (std::size_t at = 0; at < setting.words.size(); ++at) {
    const std::string_view word = setting.words[at];
    if (setting.any_case ? SameIgnoringCase(value, word) : value == word) return at;
  }
  return std::nullopt;
}

std::string SettingWords(const Setting& setting) {
  std::string text;
  for (std::size_t at = 0; at < setting.words.size(); ++at) {
    // Separators come before each word after the first: three words give "cp437, utf8 or auto",
    // two give "on or off", and one gives the word alone.
    if (at > 0) text += at + 1 == setting.words.size() ? " or " : ", ";
    text += setting.words[at];
  }
  return text;
}

}  // namespace corvreel
