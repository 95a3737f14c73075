#include "records/sanitise.h"

namespace corvreel {
namespace {

// A byte that SanitiseName turns into a blank.
bool IsUnsafe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127 || c == ',' || c == '"';
}

// A byte that is a blank once the text is made safe.
bool BecomesBlank(char c) {
  return c == ' ' || IsUnsafe(c);
}

}  // namespace

void AppendSanitised(std::string& out, std::string_view text) {
  // Trimmed before the copy: whatever would become a blank at either end goes anyway.
  while (!text.empty() && BecomesBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && BecomesBlank(text.back())) text.remove_suffix(1);
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t at = start; at < out.size(); ++at) {
    if (IsUnsafe(out[at])) out[at] = ' ';
  }
}

std::string SanitiseName(std::string_view text) {
  std::string safe;
  AppendSanitised(safe, text);
  return safe;
}

std::string WithoutEscapes(std::string_view text) {
  constexpr char kEscape = '\x1b';
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != kEscape) {
      out += text[at++];
      continue;
    }
    ++at;
    if (at == text.size()) break;
    const char kind = text[at++];
    if (kind == '[') {  // parameters and intermediates (blank to ?), then one final byte
      while (at < text.size() && text[at] >= 0x20 && text[at] < 0x40) ++at;
      if (at < text.size() && text[at] >= 0x40 && text[at] <= 0x7e) ++at;
    } else if (kind == ']') {  // a string up to BEL or ESC backslash
      while (at < text.size() && text[at] != '\a' && text[at] != kEscape) ++at;
      if (at < text.size() && text[at] == '\a') {
        ++at;
      } else if (at + 1 < text.size() && text[at + 1] == '\\') {
        at += 2;  // ESC backslash; an ESC of another kind starts the next sequence
      }
    }
  }
  return out;
}

bool SanitisesToNothing(std::string_view text) {
  for (const char c : text) {
    if (!BecomesBlank(c)) return false;
  }
  return true;
}

}  // namespace corvreel
