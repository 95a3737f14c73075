/*
 * Converts between code page 437 bytes and Unicode, and writes Unicode as UTF-8. The forward way
 * reads two fixed tables, one for bytes below 32 and one for bytes 128 to 255. The way back
 * searches, by halving, a copy of the high table sorted by Unicode while compiling. Cp437ToUtf8
 * builds on the forward way.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvreel {
namespace {

// Bytes 0 to 31 and 127 as the PC shows them when they are drawn as characters.
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char32_t kHouse = 0x2302;

// Bytes 128 to 255.
constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The high half sorted by Unicode, for the way back.
using Pair = std::pair<char32_t, unsigned char>;
// std::sort is constexpr from C++20, so the array is built while compiling; each pair is (Unicode,
// byte), ordered by Unicode first, which is the order lower_bound needs.
constexpr std::array<Pair, 128> SortedHighHalf() {
  std::array<Pair, 128> pairs{};
  for (unsigned i = 0; i < 128; ++i) pairs[i] = {kHighHalf[i], static_cast<unsigned char>(128 + i)};
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}
constexpr std::array<Pair, 128> kByUnicode = SortedHighHalf();

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return kHouse;
  if (byte < 128) return byte;
  return kHighHalf[byte - 128];
}

std::optional<unsigned char> UnicodeToCp437(char32_t code) {
  // Printable ASCII is answered without a search, and the search covers only the high half, so the
  // glyph of a byte below 32 or of 127 finds no byte on the way back.
  if (code >= 32 && code < 127) return static_cast<unsigned char>(code);
  // Byte 0 is the smallest second member, so lower_bound lands on the pair with this code when
  // there is one; a code above every entry gives end().
  const auto found = std::lower_bound(kByUnicode.begin(), kByUnicode.end(), Pair{code, 0});
  if (found != kByUnicode.end() && found->first == code) return found->second;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Two bytes carry 11 bits: 0x00E9 gives 0xC3 (0xC0 | 3), then 0xA9 (0x80 | 0x29).
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // Room for half again as many bytes; high bytes take two or three each, so a string of many of
  // them still grows past this.
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 127 and the other control bytes go out unchanged rather than as their glyphs.
    if (byte >= 0x80 || byte == 0x03 || byte == 0x0E) {
      AppendUtf8(out, Cp437ToUnicode(byte));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace corvreel
