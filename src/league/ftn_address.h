// Board addresses of the mail network (zone:net/node.point) and where the mailer's outbound
// keeps the files waiting for one of them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvreel::league {

struct FtnAddress {
  int zone = 0;   // 1 to 32767
  int net = 0;    // 0 to 65535
  int node = 0;   // 0 to 65535
  int point = 0;  // 0 to 65535; 0 is the node itself
  bool operator==(const FtnAddress&) const = default;
};

// "21:1/100" or "21:1/100.5", nothing else (no domain); nothing when it is not an address.
std::optional<FtnAddress> ParseAddress(std::string_view text);

// The address as the sysop writes it: the point only when it is not 0.
std::string AddressText(const FtnAddress& address);

// Sixteen hexadecimal digits (zone, net, node, point), for file names.
std::string AddressKey(const FtnAddress& address);

// Where the mailer's BinkleyTerm-style outbound keeps what waits for a board: `dir` holds
// `stem`.flo (the files to send) and `stem`.bsy (the lock). The default zone's folder is the
// outbound itself, another zone's is the outbound with "." and the zone in three hex digits
// beside it; a node's stem is its net and node in four hex digits each, and a point's files
// lie in the folder "NNNNnnnn.pnt" under the stem "0000pppp".
struct OutboundPlace {
  std::filesystem::path dir;
  std::string stem;
  std::filesystem::path Flo() const { return dir / (stem + ".flo"); }
  std::filesystem::path Bsy() const { return dir / (stem + ".bsy"); }
};
OutboundPlace OutboundFor(const std::filesystem::path& outbound, int default_zone,
                          const FtnAddress& to);

}  // namespace corvreel::league
