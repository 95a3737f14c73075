// Texts compared line by line, and by their shape where a part of them varies: a shape is literal
// bytes with holes, each standing for a run of digits. Plain string work, so that a test needs no
// regular expressions (which cost every file that includes them seconds to compile).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvreel::testing {

// A hole for one or more digits ("0".."9").
inline const std::string kDigits = "\x01";
// A hole for an amount as the game shows it: one or more digits and commas.
inline const std::string kAmount = "\x02";

// Whole UTF-8 characters of one to three bytes, as code page 437 needs, and nothing else.
inline bool ValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    std::size_t more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
    } else if (lead >= 0x80) {
      return false;
    }
    for (; more > 0; --more, ++i) {
      if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

// The lines of a text whose every line ends in CR LF; a last line without its end is marked so.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string_view::npos; at = end + 2) {
    lines.emplace_back(text.substr(at, end - at));
  }
  if (at != text.size()) lines.push_back("(no line end) " + std::string(text.substr(at)));
  return lines;
}

// Where a shape fitted a text, and what filled its holes, in order.
struct ShapeFit {
  std::size_t at = 0;
  std::size_t size = 0;
  std::vector<std::string> holes;
};

namespace shape_detail {

inline bool Fills(char hole, char c) {
  const bool digit = c >= '0' && c <= '9';
  return hole == kAmount[0] ? digit || c == ',' : digit;
}

// The end of a fit of `shape` from `at` in `text` (holes taken as long as the rest still fits),
// or nothing.
inline std::optional<std::size_t> FitFrom(std::string_view text, std::size_t at,
                                          std::string_view shape, std::vector<std::string>& holes) {
  if (shape.empty()) return at;
  const char first = shape[0];
  if (first != kDigits[0] && first != kAmount[0]) {
    if (at >= text.size() || text[at] != first) return std::nullopt;
    return FitFrom(text, at + 1, shape.substr(1), holes);
  }
  std::size_t end = at;
  while (end < text.size() && Fills(first, text[end])) ++end;
  for (; end > at; --end) {
    std::vector<std::string> inner;
    if (const auto rest = FitFrom(text, end, shape.substr(1), inner)) {
      holes.emplace_back(text.substr(at, end - at));
      holes.insert(holes.end(), inner.begin(), inner.end());
      return rest;
    }
  }
  return std::nullopt;
}

}  // namespace shape_detail

// Every fit of `shape` in `text`, left to right, none overlapping.
inline std::vector<ShapeFit> FindShapes(std::string_view text, std::string_view shape) {
  std::vector<ShapeFit> fits;
  for (std::size_t at = 0; at < text.size();) {
    ShapeFit fit;
    if (const auto end = shape_detail::FitFrom(text, at, shape, fit.holes); end && *end > at) {
      fit.at = at;
      fit.size = *end - at;
      fits.push_back(std::move(fit));
      at = *end;
    } else {
      ++at;
    }
  }
  return fits;
}

// Whether the whole of `text` fits `shape`.
inline bool FitsShape(std::string_view text, std::string_view shape) {
  std::vector<std::string> holes;
  return shape_detail::FitFrom(text, 0, shape, holes) == text.size();
}

}  // namespace corvreel::testing
