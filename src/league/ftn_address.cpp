/*
 * Reads and writes board addresses of the form zone:net/node with an optional .point, and turns
 * one into fixed-width lowercase hexadecimal for file names and for its place in the mailer's
 * outbound. ParseAddress takes the text apart field by field with TakeNumber and TakeChar, each
 * removing what it matched from the front of the view, and rejects any text left over.
 */
#include "league/ftn_address.h"

#include <cstdio>

namespace corvreel::league {
namespace {

// A decimal number of 1 to 5 digits at the front of `text`, at most `largest`; the digits read
// are taken off `text`.
std::optional<int> TakeNumber(std::string_view& text, int largest) {
  std::size_t digits = 0;
  long value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // A sixth digit ends the parse, so the value stays within five digits and cannot overflow;
    // leading zeros count as digits, so "000021" fails while "00021" gives 21.
    if (digits == 5) return std::nullopt;
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > largest) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<int>(value);
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::optional<FtnAddress> ParseAddress(std::string_view text) {
  FtnAddress address;
  const auto zone = TakeNumber(text, 32767);
  // Zone 0 is refused even though it reads as a number, so "0:1/1" is not an address.
  if (!zone || *zone == 0 || !TakeChar(text, ':')) return std::nullopt;
  const auto net = TakeNumber(text, 65535);
  if (!net || !TakeChar(text, '/')) return std::nullopt;
  const auto node = TakeNumber(text, 65535);
  if (!node) return std::nullopt;
  address = {*zone, *net, *node, 0};
  if (TakeChar(text, '.')) {
    const auto point = TakeNumber(text, 65535);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  // Anything after the last field, such as "@net", makes the whole text fail.
  if (!text.empty()) return std::nullopt;
  return address;
}

std::string AddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::string AddressKey(const FtnAddress& address) {
  // Example: 21:1/100.5 gives "0015", "0001", "0064" and "0005", that is "0015000100640005".
  return Hex(address.zone, 4) + Hex(address.net, 4) + Hex(address.node, 4) + Hex(address.point, 4);
}

OutboundPlace OutboundFor(const std::filesystem::path& outbound, int default_zone,
                          const FtnAddress& to) {
  std::filesystem::path dir = outbound;
  if (to.zone != default_zone) {
    std::filesystem::path base = outbound;
    if (!base.has_filename()) base = base.parent_path();  // "outb/" names the folder "outb"
    dir = base;
    // Zone 21, when it is not the default, gives the sibling folder "outb.015"; three digits is
    // only the minimum width.
    dir += "." + Hex(to.zone, 3);
  }
  const std::string net_node = Hex(to.net, 4) + Hex(to.node, 4);
  if (to.point == 0) return {dir, net_node};
  // Point 5 of 21:1/100 lands in the folder "00010064.pnt" under the stem "00000005".
  return {dir / (net_node + ".pnt"), Hex(to.point, 8)};
}

}  // namespace corvreel::league
