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

using namespace corvreel;
using namespace corvreel::league;

namespace {

SecretSeed Seed(unsigned char first) {
  SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

const LeagueConfig& Config() {
  static const LeagueConfig config = [] {
    LeagueConfig made;
    made.league = "Corvanta Cup";
    made.address = {21, 1, 100, 0};
    made.members = {{{21, 1, 100, 0}, PublicKeyOf(Seed(1)), "Lighthouse"},
                    {{21, 1, 200, 0}, PublicKeyOf(Seed(101)), "Harbour"}};
    return made;
  }();
  return config;
}

void Check(std::string_view bytes) {
  const PacketRead read = ReadPacket(bytes, Config().members);
  fuzz::Require(read.packet.has_value() == read.fault.empty());
  if (!read.packet) return;
  const Packet& packet = *read.packet;
  fuzz::Require(packet.rows.size() <= kMaxRows && Config().Find(packet.board) != nullptr);
  for (const StandingRow& row : packet.rows) {
    fuzz::Require(row.alias.size() <= kMaxAliasBytes && row.money >= 0 && row.spins >= 0 &&
                  row.spins <= kMaxSpins);
    for (const char c : row.alias) {
      const auto byte = static_cast<unsigned char>(c);
      fuzz::Require(byte >= 32 && byte != 127 && c != ',' && c != '"');
    }
  }
  // Written again by its board, it reads back the same.
  const SecretSeed& seed = packet.board == Config().address ? Seed(1) : Seed(101);
  const PacketRead again = ReadPacket(SignedPacket(packet, seed), Config().members);
  fuzz::Require(again.packet && again.packet->rows.size() == packet.rows.size() &&
                again.packet->sequence == packet.sequence && again.packet->month == packet.month);
  for (std::size_t i = 0; i < packet.rows.size(); ++i) {
    fuzz::Require(again.packet->rows[i].alias == packet.rows[i].alias);
  }
  // Shown, nothing of it is markup or a control sequence.
  const Judged judged = JudgePacket(bytes, Config(), packet.month, {});
  fuzz::Require(judged.verdict != Verdict::kBad);
  const std::vector<LeagueRow> rows = LeagueTopTen({packet}, Config());
  const std::string page = LeaguePage(Config().league, packet.month, rows);
  fuzz::Require(page.find("<script") == std::string::npos &&
                page.find('\x1b') == std::string::npos);
  // The bulletin holds the escape sequences of its own frame and colours, and not one more.
  std::vector<LeagueRow> plain = rows;
  for (LeagueRow& row : plain) row.alias = "A";
  const auto escapes = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\x1b');
  };
  fuzz::Require(escapes(LeagueBulletin(Config().league, "2026-12", rows)) ==
                escapes(LeagueBulletin(Config().league, "2026-12", plain)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  Check(bytes);
  // The bytes as the body of a packet of the second member, signed.
  if (bytes.size() <= kMaxPacketBytes && bytes.ends_with('\n')) {
    static const SecretSeed kHarbour = Seed(101);
    std::string signed_bytes(bytes);
    signed_bytes += "sig " + HexText(Sign(bytes, kHarbour)) + "\n";
    Check(signed_bytes);
  }
  return 0;
}
