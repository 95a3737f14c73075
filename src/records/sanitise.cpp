#include "records/sanitise.h"

namespace corvreel {

std::string SanitiseName(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe = byte < 32 || byte == 127 || c == ',' || c == '"';
    safe += unsafe ? ' ' : c;
  }
  const std::size_t first = safe.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = safe.find_last_not_of(' ');
  return safe.substr(first, last - first + 1);
}

}  // namespace corvreel
