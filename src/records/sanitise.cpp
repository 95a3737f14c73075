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

bool SanitisesToNothing(std::string_view text) {
  for (const char c : text) {
    if (!BecomesBlank(c)) return false;
  }
  return true;
}

}  // namespace corvreel
