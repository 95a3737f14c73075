// A standings packet from another board, as the league reads it from the mailer's inbound: the
// bytes as they came, and the same bytes signed by a member (so that what follows a good
// signature is reached too). Whatever is read is a packet the door can show safely and write
// back unchanged.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_door.h"
#include "league/league_pages.h"
#include "league/packet.h"
#include "league/standings.h"
#include "league_fuzz.h"

using namespace corvreel;
using namespace corvreel::league;

namespace {

void Check(std::string_view bytes) {
  const PacketRead read = ReadPacket(bytes, fuzz::LeagueOfTwo().members);
  fuzz::Require(read.packet.has_value() == read.fault.empty());
  if (!read.packet) return;
  const Packet& packet = *read.packet;
  fuzz::Require(packet.rows.size() <= kMaxRows &&
                fuzz::LeagueOfTwo().Find(packet.board) != nullptr);
  for (const StandingRow& row : packet.rows) {
    fuzz::Require(row.alias.size() <= kMaxAliasBytes && row.money >= 0 && row.spins >= 0 &&
                  row.spins <= kMaxSpins);
    for (const char c : row.alias) {
      const auto byte = static_cast<unsigned char>(c);
      fuzz::Require(byte >= 32 && byte != 127 && c != ',' && c != '"');
    }
  }
  // Written again by its board, it reads back the same.
  const SecretSeed& seed =
      packet.board == fuzz::LeagueOfTwo().address ? fuzz::kLighthouse : fuzz::kHarbour;
  const PacketRead again = ReadPacket(SignedPacket(packet, seed), fuzz::LeagueOfTwo().members);
  fuzz::Require(again.packet && again.packet->rows.size() == packet.rows.size() &&
                again.packet->sequence == packet.sequence && again.packet->month == packet.month);
  for (std::size_t i = 0; i < packet.rows.size(); ++i) {
    fuzz::Require(again.packet->rows[i].alias == packet.rows[i].alias);
  }
  // Shown, nothing of it is markup or a control sequence.
  const Judged judged = JudgePacket(bytes, fuzz::LeagueOfTwo(), packet.month, {});
  fuzz::Require(judged.verdict != Verdict::kBad);
  const std::vector<LeagueRow> rows = LeagueTopTen({packet}, fuzz::LeagueOfTwo());
  const std::string page = LeaguePage(fuzz::LeagueOfTwo().league, packet.month, rows);
  fuzz::Require(page.find("<script") == std::string::npos &&
                page.find('\x1b') == std::string::npos);
  // The bulletin holds the escape sequences of its own frame and colours, and not one more.
  std::vector<LeagueRow> plain = rows;
  for (LeagueRow& row : plain) row.alias = "A";
  const auto escapes = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\x1b');
  };
  fuzz::Require(escapes(LeagueBulletin(fuzz::LeagueOfTwo().league, "2026-12", rows)) ==
                escapes(LeagueBulletin(fuzz::LeagueOfTwo().league, "2026-12", plain)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  Check(bytes);
  // The bytes as the body of a packet of the second member, signed.
  if (bytes.size() <= kMaxPacketBytes && bytes.ends_with('\n')) {
    std::string signed_bytes(bytes);
    signed_bytes += "sig " + HexText(Sign(bytes, fuzz::kHarbour)) + "\n";
    Check(signed_bytes);
  }
  return 0;
}
