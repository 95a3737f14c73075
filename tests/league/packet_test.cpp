// Standings packets: their bytes, and what a board does with each kind of packet that arrives.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "league/league_files.h"
#include "league/league_run.h"
#include "league/standings.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

using testing::LeagueTest;
using testing::ReadFile;

// The signature line for `body`, made here with the signing library directly.
std::string SignatureLine(const std::string& body, const league::SecretSeed& seed) {
  // The same seed always derives the same key pair, so this line matches what the board holding
  // `seed` would sign; only the secret half is used here.
  unsigned char key[crypto_sign_PUBLICKEYBYTES], secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(key, secret, seed.data());
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(body.data()),
                       body.size(), secret);
  // A detached signature is crypto_sign_BYTES long, 64 bytes, so the line carries 128 hex
  // characters and then its own line end.
  return "sig " + league::HexText(std::string_view(reinterpret_cast<char*>(signature), 64)) + "\n";
}

// These are the exact lines OtherPacket(7) is expected to give, as the next test checks; each row
// reads money, then spins, then alias.
const std::string kBody =
    "CORVREEL-LEAGUE 1\n"
    "league Corvanta Cup\n"
    "board 21:1/200\n"
    "month 2026-12\n"
    "sequence 7\n"
    "row 90000 10 BELLE\n"
    "row 5000 3 BOBBY\n";

// The signature covers every byte of the body, its last line end included, and is appended as the
// packet's final line.
TEST_F(LeagueTest, APacketIsItsLinesAndTheBoardsSignatureOnThem) {
  EXPECT_EQ(league::SignedPacket(OtherPacket(7), other_seed),
            kBody + SignatureLine(kBody, other_seed));
}

// A packet made outside SignedPacket is read the same way: "row 5000 3 BOBBY" gives money 5000,
// spins 3 and alias BOBBY.
TEST_F(LeagueTest, APacketWrittenByHandWithAGoodSignatureIsRead) {
  const league::PacketRead read =
      league::ReadPacket(kBody + SignatureLine(kBody, other_seed), Config().members);
  ASSERT_TRUE(read.packet) << read.fault;
  EXPECT_EQ(read.packet->sequence, 7u);
  ASSERT_EQ(read.packet->rows.size(), 2u);
  EXPECT_EQ(read.packet->rows[1].alias, "BOBBY");
  EXPECT_EQ(read.packet->rows[1].money, 5000);
  EXPECT_EQ(read.packet->rows[1].spins, 3);
}

// Each case expects exactly one of accepted, ignored or bad to be 1.
struct Arrival {
  const char* what;
  std::string bytes;
  int accepted, ignored, bad;
  const char* logged;  // a piece of the LEAGUE.LOG line, empty when none is written
};

// Each kind of packet arrives at a board that already keeps the other board's sequence 5.
TEST_F(LeagueTest, EachKindOfPacketIsTakenIgnoredOrMovedAside) {
  const league::LeagueConfig config = Config();
  // Taking the packet by value lets the altered copies below be signed without touching
  // OtherPacket's result.
  const auto signed_by = [](league::Packet packet, const league::SecretSeed& seed) {
    return league::SignedPacket(packet, seed);
  };
  const std::string good = signed_by(OtherPacket(9), other_seed);
  std::string altered = good;
  // The first "90000" is BELLE's money; changing it after signing leaves a signature that no
  // longer fits the bytes.
  altered.replace(altered.find("90000"), 5, "99999");
  league::Packet unknown = OtherPacket(9);
  unknown.board = {21, 1, 300, 0};
  league::Packet november = OtherPacket(9);
  november.month = "2026-11";
  league::Packet other_league = OtherPacket(9);
  other_league.league = "Other Cup";
  league::Packet posing = OtherPacket(9);
  // The packet is signed with the other board's key but names this board, so the key on file for
  // 21:1/100 does not verify it.
  posing.board = {21, 1, 100, 0};  // claims to be this board
  // Eleven rows is one more than a packet may carry.
  std::vector<league::StandingRow> eleven(11, {"X", 1, 1});
  const std::string bad_sequence_body =
      "CORVREEL-LEAGUE 1\nleague Corvanta Cup\nboard 21:1/200\nmonth 2026-12\nsequence -9\n";
  // An alias far longer than a board keeps: cut like a local one, the board's rows all taken.
  const std::string long_alias_body =
      "CORVREEL-LEAGUE 1\nleague Corvanta Cup\nboard 21:1/200\nmonth 2026-12\nsequence 9\n"
      "row 90000 10 BELLE\nrow 5000 3 " +
      std::string(300, 'W') + "\n";
  std::string crlf = good;
  // After inserting '\r' at `at`, the '\n' sits at at+1, so the search resumes at at+2 to move
  // past it; "a\nb\n" becomes "a\r\nb\r\n" and the loop stops.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }

  const Arrival arrivals[] = {
      {"newer", good, 1, 0, 0, ""},
      {"an over-long alias", long_alias_body + SignatureLine(long_alias_body, other_seed), 1, 0, 0,
       ""},
      {"forged signature", signed_by(OtherPacket(9), stranger_seed), 0, 0, 1, "bad signature"},
      {"altered after signing", altered, 0, 0, 1, "bad signature"},
      {"unknown board", signed_by(unknown, stranger_seed), 0, 0, 1, "unknown board 21:1/300"},
      {"posing as this board", signed_by(posing, other_seed), 0, 0, 1, "bad signature"},
      {"replayed older", signed_by(OtherPacket(4), other_seed), 0, 1, 0, "not above 5"},
      {"same sequence again", signed_by(OtherPacket(5, {{"CHEAT", 999999, 1}}), other_seed), 0, 1,
       0, "not above 5"},
      {"other month", signed_by(november, other_seed), 0, 1, 0, "month 2026-11"},
      {"other league", signed_by(other_league, other_seed), 0, 1, 0, "league Other Cup"},
      {"cut short", good.substr(0, good.size() / 2), 0, 0, 1, "cut short"},
      {"last byte missing", good.substr(0, good.size() - 1), 0, 0, 1, "cut short"},
      {"oversized", good + std::string(5000, 'x'), 0, 0, 1, "larger than a packet"},
      {"eleven rows", signed_by(OtherPacket(9, eleven), other_seed), 0, 0, 1, "more than ten"},
      {"no number", bad_sequence_body + SignatureLine(bad_sequence_body, other_seed), 0, 0, 1,
       "sequence number"},
      {"line ends changed on the way", crlf, 0, 0, 1, "not a league packet"},
      {"empty", "", 0, 0, 1, "cut short"},
  };
  // Every case starts from the same state: an empty league folder and log, then sequence 5 taken,
  // so "not above 5" holds for replays.
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.what);
    std::filesystem::remove_all(game / "league");
    std::filesystem::remove(game / "LEAGUE.LOG");
    Arrive(signed_by(OtherPacket(5), other_seed));
    ASSERT_EQ(league::SyncLeague(game, config, clock, 0).accepted, 1);

    Arrive(arrival.bytes, "0015000100c80000-2.crl");
    const league::SyncResult result = league::SyncLeague(game, config, clock, 0);
    EXPECT_EQ(result.accepted, arrival.accepted);
    EXPECT_EQ(result.ignored, arrival.ignored);
    EXPECT_EQ(result.bad, arrival.bad);

    // Whatever happens, one packet stays kept for the other board: an accepted 9 replaces 5, and
    // BELLE leads the rows in both.
    const std::vector<league::Packet> kept = league::KeptPackets(game, config, "2026-12");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].sequence, arrival.accepted ? 9u : 5u);
    EXPECT_EQ(kept[0].rows[0].alias, "BELLE");
    // Bad packets go to league/bad, and ignored ones leave the inbound without going there, so
    // only bad ones fill that folder.
    EXPECT_TRUE(std::filesystem::is_empty(inbound)) << "every packet looked at leaves the inbound";
    const bool moved_aside = std::filesystem::exists(game / "league/bad") &&
                             !std::filesystem::is_empty(game / "league/bad");
    EXPECT_EQ(moved_aside, arrival.bad == 1);
    const std::string log = ReadFile(game / "LEAGUE.LOG");
    // An empty `logged` means the accepted packet must write nothing at all to LEAGUE.LOG.
    if (*arrival.logged) {
      EXPECT_NE(log.find(arrival.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

TEST_F(LeagueTest, HostileTextInAnAliasReachesNoScreenOrPageAsItCame) {
  // Written by hand: this game's own writer would never send such aliases.
  struct Alias {
    std::string sent;
    std::string shown;
  };
  // Escape sequences are dropped, while tab and DEL each become a space, hence the two spaces
  // before DEL; "<script>alert(1)</sc" is the first 20 characters that remain.
  const Alias aliases[] = {
      {"\x1b[2J<script>alert(1)</script>", "<script>alert(1)</sc"},  // 20 characters kept
      {"\x1b[5;31mRED\x1b[0m ROSE", "RED ROSE"},
      {"\x1b]0;a title\x07TITLED", "TITLED"},
      {"\x1b"
       "cRESET\x1b",
       "RESET"},
      {"TAB\tAND\x7f DEL", "TAB AND  DEL"},
      {std::string(300, 'W') + "X", std::string(20, 'W')},  // cut as a local alias is
  };
  // Each alias goes into a freshly signed body, so only the alias decides what is read.
  for (const Alias& alias : aliases) {
    SCOPED_TRACE(alias.shown);
    const std::string body =
        "CORVREEL-LEAGUE 1\nleague Corvanta Cup\nboard 21:1/200\nmonth 2026-12\nsequence 9\n"
        "row 95000 7 " +
        alias.sent + "\n";
    const league::PacketRead read =
        league::ReadPacket(body + SignatureLine(body, other_seed), Config().members);
    ASSERT_TRUE(read.packet) << read.fault;
    EXPECT_EQ(read.packet->rows[0].alias, alias.shown);
  }

  // The first alias is also sent through a full sync, to see what the bulletin and the page make
  // of it.
  const std::string body =
      "CORVREEL-LEAGUE 1\nleague Corvanta Cup\nboard 21:1/200\nmonth 2026-12\nsequence 9\n"
      "row 95000 7 \x1b[2J<script>alert(1)</script>\n";
  Arrive(body + SignatureLine(body, other_seed));
  ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
  // The bulletin holds the cut alias behind its own colour code \x1b[33m, followed by a space; the
  // sender's \x1b[2J is gone.
  EXPECT_NE(ReadFile(game / "BLTL.").find("\x1b[33m<script>alert(1)</sc "), std::string::npos);
  const std::string page = ReadFile(game / "league.html");
  // On the page the angle brackets become entities, and neither a raw "<script" nor any ESC byte
  // is left anywhere.
  EXPECT_NE(page.find("<td>&lt;script&gt;alert(1)&lt;/sc</td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
}

// Neither name matches what this league reads, so both files are left where they are; with nothing
// arriving, no bulletin is written.
TEST_F(LeagueTest, AFileOfAnotherLeagueOrMailIsNotTouched) {
  testing::WriteFile(inbound / "0000ffff.pkt", "netmail");
  testing::WriteFile(inbound / "12345678-0015000100c80000-1.crl", "another league's packet");
  EXPECT_EQ(league::SyncLeague(game, Config(), clock, 0).bad, 0);
  EXPECT_EQ(ReadFile(inbound / "0000ffff.pkt"), "netmail");
  EXPECT_TRUE(std::filesystem::exists(inbound / "12345678-0015000100c80000-1.crl"));
  EXPECT_FALSE(std::filesystem::exists(game / "BLTL.")) << "nothing arrived: nothing written";
}

TEST_F(LeagueTest, TheStandingsStartAfreshWithTheMonth) {
  Arrive(league::SignedPacket(OtherPacket(5), other_seed));
  ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
  EXPECT_NE(ReadFile(game / "BLTL.").find("Month 2026-12"), std::string::npos);

  // The month turns and nothing has arrived yet: the pages turn with it, and league.html keeps
  // December's standings as last month's.
  clock.SetDate("01-02-2027");
  // With nothing in the inbound, the sync still rewrites both pages for the new month.
  EXPECT_FALSE(league::SyncLeague(game, Config(), clock, 0).busy);
  const std::string bulletin = ReadFile(game / "BLTL.");
  EXPECT_NE(bulletin.find("Month 2027-01"), std::string::npos);
  EXPECT_EQ(bulletin.find("BELLE"), std::string::npos);
  const std::string page = ReadFile(game / "league.html");
  // BELLE must only appear after this heading, so December's rows show as last month's and not
  // among January's.
  const std::size_t last_month = page.find("<h2>Last month, 2026-12</h2>");
  EXPECT_NE(page.find("Month 2027-01"), std::string::npos);
  ASSERT_NE(last_month, std::string::npos) << page;
  EXPECT_GT(page.find("BELLE"), last_month) << "only among last month's";

  // Sequence 6 is taken in the new month, and KeptPackets for 2027-01 holds only this packet.
  league::Packet january = OtherPacket(6, {{"NEWYEAR", 1200, 2}});
  january.month = "2027-01";
  Arrive(league::SignedPacket(january, other_seed));
  ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
  const auto kept = league::KeptPackets(game, Config(), "2027-01");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(ReadFile(game / "BLTL.").find("NEWYEAR"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
