// What the league keeps on disk, as somebody with the game directory may have changed it: a
// member's kept packet and this board's word for it (the .taken file beside it). Whatever the
// bytes, only a packet of that member, of this league, for the month asked is read back; a word
// of any bytes but this board's own signature believes nothing; and a packet that is believed
// on this board's word is still one the door can show safely.
#include <cstdint>
#include <string>

#include "fuzz_door.h"
#include "league/ftn_address.h"
#include "league/packet.h"
#include "league/standings.h"
#include "league_fuzz.h"
#include "platform/atomic_file.h"

using namespace corvreel;
using namespace corvreel::league;

namespace {

void RequireShowable(const Packet& packet, std::string_view month) {
  fuzz::Require(packet.board == fuzz::LeagueOfTwo().members[1].address &&
                packet.league == fuzz::LeagueOfTwo().league && packet.month == month &&
                packet.rows.size() <= kMaxRows);
  for (const StandingRow& row : packet.rows) {
    fuzz::Require(row.alias.size() <= kMaxAliasBytes && row.money >= 0 && row.spins >= 0);
    for (const char c : row.alias) fuzz::Require(static_cast<unsigned char>(c) >= 32 && c != 127);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: where the packet's bytes end and the word's begin, and whose word it is.
  const std::string_view rest = fuzz::Bytes(data + 1, size - 1);
  const std::size_t cut =
      std::min<std::size_t>(rest.size(), static_cast<std::size_t>(data[0] >> 1) * 8);
  const std::string_view packet = rest.substr(0, cut);
  const std::string_view word = rest.substr(cut);
  const bool own_word = (data[0] & 1) != 0;

  const std::filesystem::path& dir = fuzz::GameDir();
  std::filesystem::remove_all(dir / "league");
  KeepPacket(dir, fuzz::LeagueOfTwo().members[1].address, packet,
             own_word ? &fuzz::kLighthouse : nullptr);
  if (!own_word) {
    const std::filesystem::path taken =
        dir / "league" / "boards" / (AddressKey(fuzz::LeagueOfTwo().members[1].address) + ".taken");
    WriteFileAtomically(taken, std::string(word), "taken");
  }
  const PacketRead trusted = ReadPacketOnTrust(packet, fuzz::LeagueOfTwo().members);
  const std::string month = trusted.packet ? trusted.packet->month : "2026-12";
  for (const Kept& kept : ReadKept(dir, fuzz::LeagueOfTwo(), month)) {
    RequireShowable(kept.packet, month);
    // Only this board's signature makes a packet believed that its own does not.
    fuzz::Require(!kept.old_line || own_word);
  }
  return 0;
}
