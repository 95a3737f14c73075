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

std::string SanitiseName(std::string_view text) {
  // Trimmed before the copy: whatever would become a blank at either end goes anyway.
  while (!text.empty() && BecomesBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && BecomesBlank(text.back())) text.remove_suffix(1);
  std::string safe(text);
  for (char& c : safe) {
    if (IsUnsafe(c)) c = ' ';
  }
  return safe;
}

}  // namespace corvreel
