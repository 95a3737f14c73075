// The league's own files in the game directory: its folder, its lock and its log.
//
//   league/boards/   the newest packet kept from each board this month (this board's too), each
//                    with this board's word that it was good when taken
//   league/last/     the same, as they stood when the month turned: last month's standings
//   league/held/     per month, the newest packet of each board for next month, held until
//                    this board's month turns
//   league/pending/  per member, a packet that waits while the mailer holds that member's lock
//   league/out/      per member, packets listed in the mailer's outbound (the mailer removes them)
//   league/bad/      packets that arrived and were refused, for the sysop to look at
//   league/SEQUENCE  the last sequence number this board sent
//   league/PAGES     the month and the member list BLTL. and league.html were last written for
//   league/ASKED     a sync asked for by a node that found the lock held: its holder syncs again
//   league/LEAGUE.LCK  the lock every node takes before it changes any of these
//   LEAGUE.LOG       one line for each packet refused, and what the league did, for the sysop
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/record_lock.h"

namespace corvreel::league {

namespace paths {
inline constexpr std::string_view kFolder = "league";
inline constexpr std::string_view kBoards = "boards";
inline constexpr std::string_view kLast = "last";
inline constexpr std::string_view kHeld = "held";
inline constexpr std::string_view kPending = "pending";
inline constexpr std::string_view kOut = "out";
inline constexpr std::string_view kBad = "bad";
inline constexpr std::string_view kSequence = "SEQUENCE";
inline constexpr std::string_view kPages = "PAGES";
inline constexpr std::string_view kAsked = "ASKED";
inline constexpr std::string_view kLock = "LEAGUE.LCK";
inline constexpr std::string_view kLog = "LEAGUE.LOG";
inline constexpr std::string_view kBulletin = "BLTL.";
inline constexpr std::string_view kLeaguePage = "league.html";
inline constexpr std::string_view kScoreboardPage = "scoreboard.html";
}  // namespace paths

// game dir / league / `part` (the league's folder made when missing).
std::filesystem::path LeaguePath(const std::filesystem::path& dir, std::string_view part = "");
// game dir / league / `folder`, made when missing.
std::filesystem::path LeagueFolder(const std::filesystem::path& dir, std::string_view folder);

// Takes the league's lock, trying again after short sleeps on `clock` for at most
// `wait_seconds` (0: one try). Nothing when another node kept it that long.
std::optional<RecordLock> LockLeague(const std::filesystem::path& dir, Clock& clock,
                                     double wait_seconds);

// A sync asked of whichever node holds the league's lock: a node that finds it held leaves this
// mark, and every holder looks for it after letting go and, when it is there, syncs again.
void AskForSync(const std::filesystem::path& dir);
// Whether a sync was asked for.
bool SyncAsked(const std::filesystem::path& dir);
// Takes the mark away, under the lock, before the sync that answers it looks at the inbound.
void TakeSyncMark(const std::filesystem::path& dir);

// Appends one line to LEAGUE.LOG: the date and time, then `text` made safe. Never throws: a log
// that cannot be written is not worth ending a visit over.
void LogLine(const std::filesystem::path& dir, Clock& clock, std::string_view text);

}  // namespace corvreel::league
