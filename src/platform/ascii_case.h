// Letter case in ASCII, the one folding the game uses: file names, drop-file lines, settings and
// keywords compare and fold only the letters A to Z, whatever the locale, and leave every other
// byte (code page 437's letters included) as it is.
#pragma once

#include <string>
#include <string_view>

namespace corvreel {

inline char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

inline char LowerLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The text with its letters a to z upper-cased; other bytes unchanged.
inline std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperLetter(c);
  return upper;
}

// The text with its letters A to Z lower-cased; other bytes unchanged.
inline std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerLetter(c);
  return lower;
}

// Whether two texts are the same but for the letter case of A to Z.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (LowerLetter(a[at]) != LowerLetter(b[at])) return false;
  }
  return true;
}

}  // namespace corvreel
