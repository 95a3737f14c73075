/*
 * Runs the whole game directory check and turns its outcome into an exit code. It prints a
 * heading, notes when it runs as root, and then, only if the directory itself is usable, checks in
 * order the file system's locking, the configuration, the settings and caller, the screen files,
 * the record files, the lock and the league. The Report is the only state these steps share: each
 * step writes its own lines, and the counts of failures and warnings decide between "ready" and
 * "not ready". The configuration is read before the caller check because that check is given the
 * values it returns.
 */
#include "check/game_dir_check.h"

#include <vector>

#include "check/caller_check.h"
#include "check/check_report.h"
#include "check/config_check.h"
#include "check/league_check.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/record_lock.h"
#include "records/game_files.h"
#include "records/player_file.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using check::CheckAsUserCommand;
using check::kLayOut;
using check::MendAccess;
using check::Quoted;
using check::Reason;
using check::Report;
using check::StandsThere;

// The name a file has in the directory, when its letter case differs from the game's own.
std::string AsFound(std::string_view name, const fs::path& found) {
  // FindFile may match a name in another letter case; then both names are shown: FIRST.IMG found
  // as first.img gives "FIRST.IMG (as first.img)".
  const std::string real = found.filename().string();
  return real == name ? std::string(name) : std::string(name) + " (as " + real + ")";
}

// The directory itself; false when there is no directory to check further.
bool CheckDirectory(Report& report, const fs::path& dir) {
  std::error_code error;
  // A status error leaves the status at none or not-found, so a path that cannot be examined is
  // reported as not there.
  const fs::file_status status = fs::status(dir, error);
  const std::string name = "game directory";
  if (!fs::exists(status)) {
    report.Fail(name + ": not there. Make it (" + std::string(kLayOut) + ").");
    return false;
  }
  if (!fs::is_directory(status)) {
    report.Fail(name + ": not a directory. Start the door in its game directory.");
    return false;
  }
  if (const int refused = AccessError(dir, Access::kReadWrite)) {
    report.Fail(name + ": this user may not read and write in it (" + Reason(refused) +
                "), so every visit would end with error 75." + MendAccess(dir, "u+rwx"));
    // True even though access is refused, so the files inside are still checked and each refusal
    // gets its own line.
    return true;
  }
  report.Ok(name + ": readable and writable");
  return true;
}

std::string ShareName(const FileSystemInfo& info) {
  // Any kind other than local or NFS is named a CIFS/SMB share here.
  std::string name = info.kind == FileSystemKind::kNfs ? "an NFS share" : "a CIFS/SMB share";
  if (info.mount) name += " (" + info.mount->source + " on " + info.mount->mount_point + ")";
  return name;
}

// Nodes on several machines share the directory safely only when their locks reach each other.
void CheckFileSystem(Report& report, const fs::path& dir, SystemProbe& system) {
  const FileSystemInfo info = system.FileSystemOf(dir);
  // When the file system cannot be identified, the check warns and does not judge locking.
  if (info.error != 0) {
    report.Warn("file system: not known (" + Reason(info.error) + ").");
    return;
  }
  if (info.kind == FileSystemKind::kLocal) {
    report.Ok("file system: not a network share; record locks work");
    return;
  }
  const std::string share = "file system: " + ShareName(info);
  // Without the mount entry the options cannot be read, so the sysop is told which ones to look
  // for.
  if (!info.mount) {
    report.Warn(share +
                ", its mount options not found. Make sure it is not mounted with nolock, "
                "nobrl, local_lock=posix or local_lock=all, or nodes on other machines "
                "overwrite each other's records.");
    return;
  }
  // Each option that keeps locks on this machine is listed, joined with ", ".
  const std::vector<std::string> local = LocalOnlyLockOptions(*info.mount);
  if (!local.empty()) {
    std::string options;
    for (const std::string& option : local) options += (options.empty() ? "" : ", ") + option;
    report.Warn(
        share + " mounted with " + options +
        ": record locks stay on this machine, so nodes on other machines overwrite each "
        "other's records without a sign. Keep every node on this machine, or mount it "
        "without that (NFS: lock and local_lock=none or flock, with the lock service running).");
    return;
  }
  if (info.kind == FileSystemKind::kNfs) {
    report.Ok(share +
              ": record locks go to the server's lock service (NFSv4, or v3 with "
              "lockd and statd), so nodes on other machines may share it");
  } else {
    report.Note(share +
                ": nodes on other machines share its locks only where the server "
                "honours byte-range locks; keep the nodes on one machine if unsure");
  }
}

// Whether a screen file shows nothing: no byte before its end-of-file byte but line ends and
// blanks.
bool ShowsNothing(std::string_view screen) {
  // With no end-of-file byte, find returns npos and the whole text is kept: " \r\n\x1aTEXT" shows
  // nothing, since only blanks and line ends come before the byte.
  screen = screen.substr(0, screen.find('\x1a'));
  return screen.find_first_not_of(" \r\n") == std::string_view::npos;
}

// A date text as the game writes it: month, day and year, "12-09-1994".
bool DateText(std::string_view text) {
  // Fixed positions: "12-09-1994" passes the digit test, and its month must then be 1 to 12, so
  // "13-09-1994" fails; the day's value is not checked.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (const std::size_t at : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  const int month = MonthOf(text);
  return month >= 1 && month <= 12;
}

// What shows that a file read as the player file is something else: a first field that is no
// date, or a record without the date of its last visit. Empty when it reads as a player file.
std::string PlayerFileFault(const PlayerFile& file) {
  constexpr std::size_t kShown = 24;  // of a field that is not what it should be
  // A file without a date field skips this test and goes on to its records.
  if (file.has_date && !DateText(file.date)) {
    return "its first field " + Quoted(file.date.substr(0, kShown)) +
           " is not the month's date (MM-DD-YYYY)";
  }
  // Slots count from 1; only the first record without a date is named.
  for (int slot = 1; slot <= file.table.Count(); ++slot) {
    const PlayerRecord& record = file.table.Slot(slot);
    if (!DateText(record.LastDate)) {
      return "record " + std::to_string(slot) + " (" + Quoted(record.Name.substr(0, kShown)) +
             ") has no date of its last visit";
    }
  }
  return {};
}

void CheckScreenFiles(Report& report, const fs::path& dir) {
  struct Screen {
    std::string_view name;
    std::string_view without;  // what a missing file means; empty for an optional file
    std::string_view blank;    // what an empty file means
  };
  constexpr Screen kScreens[] = {
      {"FIRST.IMG", "the door stops at once (\"No FIRST.IMG File in this directory\")",
       "callers see a blank first screen"},
      {"NEWS.IMG", "", "callers see a blank news screen"},
      {"CORVREEL.IMG", "callers would see no machine", "callers would see no machine"},
      {"CORVREEL.INS", "callers asking for the instructions would see none",
       "callers asking for the instructions would see none"},
  };
  for (const Screen& screen : kScreens) {
    const std::string what = "screen file " + std::string(screen.name);
    const auto path = FindFile(dir, screen.name);
    // StandsThere is asked only when FindFile found nothing; a non-empty answer means something
    // other than an ordinary file holds the name.
    if (const std::string there = path ? std::string() : StandsThere(dir, screen.name);
        !there.empty()) {
      const std::string words =
          what + there + ", so " +
          std::string(screen.without.empty() ? "the news screen is skipped" : screen.without) +
          ". Move it away and copy the file from the installed files (" + std::string(kLayOut) +
          ").";
      // A missing news screen is optional, so something in its place only warns; for the other
      // screens it fails.
      if (screen.without.empty()) {
        report.Warn(words);
      } else {
        report.Fail(words);
      }
    } else if (!path && screen.without.empty()) {
      report.Note(what + ": none; the news screen is skipped (it is optional)");
    } else if (!path) {
      report.Fail(what + ": missing, so " + std::string(screen.without) +
                  ". Copy it from the installed files (" + std::string(kLayOut) + ").");
    } else if (const int refused = AccessError(*path, Access::kRead)) {
      report.Fail(what + ": this user may not read it (" + Reason(refused) + ")." +
                  MendAccess(*path, "u+r"));
    } else if (ShowsNothing(ReadWholeFile(*path, std::string(screen.name)))) {
      // An empty file is there, but shows nothing: the news may be left out, the others not.
      const std::string empty = "screen file " + AsFound(screen.name, *path) + ": empty, so " +
                                std::string(screen.blank) + ". Copy it from the installed files (" +
                                std::string(kLayOut) + ")";
      // An empty news screen only warns, since it can be removed instead; the other screens fail.
      if (screen.without.empty()) {
        report.Warn(empty + ", or remove it to skip the news.");
      } else {
        report.Fail(empty + ".");
      }
    } else {
      report.Ok("screen file " + AsFound(screen.name, *path));
    }
  }
}

// The files that are written in place: the player file (read, then replaced), the error log
// (appended to). The rest are replaced whole and need only the directory.
void CheckRecordFiles(Report& report, const fs::path& dir) {
  const std::string players(files::kPlayers);
  const auto path = FindFile(dir, players);
  // Something that is not a file under the player file's name fails here.
  if (const std::string there = path ? std::string() : StandsThere(dir, players); !there.empty()) {
    report.Fail("player file " + players + there +
                ", so every visit would end with error 64. Move it away.");
  } else if (!path) {
    report.Ok("player file " + players + ": none yet; the first visit makes it");
  } else if (const int refused = AccessError(*path, Access::kReadWrite)) {
    report.Fail("player file " + AsFound(players, *path) +
                ": this user may not read and write "
                "it (" +
                Reason(refused) + "), so every visit would end with error 75." +
                MendAccess(*path, "u+rw"));
  } else {
    try {
      // A parse Failure is caught below and reported as a failed check.
      const PlayerFile file = ParsePlayerFile(ReadWholeFile(*path, players));
      if (const std::string fault = PlayerFileFault(file); !fault.empty()) {
        // A file that parses but has no dates is named before the ok line, so a wrong file is
        // never counted as players.
        report.Fail("player file " + AsFound(players, *path) + ": not a player file, " + fault +
                    "; a visit would take it for another month's file, or another day's, and "
                    "rewrite it. Mend or move it.");
        return;
      }
      report.Ok("player file " + AsFound(players, *path) + ": " +
                std::to_string(file.table.Count()) + " players" +
                (file.has_date ? ", month started " + file.date : std::string()));
    } catch (const Failure& failure) {
      report.Fail("player file " + AsFound(players, *path) + ": " + failure.what() +
                  "; every visit would end with a report in Dorerror.dat. Mend or move it.");
    }
  }
  // A missing error log reports nothing; only a non-file in its place or a refused access does.
  const auto log = FindFile(dir, "Dorerror.dat");
  if (const std::string there = log ? std::string() : StandsThere(dir, "Dorerror.dat");
      !there.empty()) {
    report.Warn("error log Dorerror.dat" + there +
                ", so failures would go unrecorded. Move it away.");
  } else if (log) {
    // The log is appended to, so write access is needed.
    if (const int refused = AccessError(*log, Access::kReadWrite)) {
      report.Fail("error log " + AsFound("Dorerror.dat", *log) + ": this user may not write it (" +
                  Reason(refused) + "), so failures would go unrecorded." +
                  MendAccess(*log, "u+rw"));
    }
  }
}

void CheckLock(Report& report, const fs::path& dir) {
  const std::string name(files::kLock);
  const auto found = FindFile(dir, name);
  if (const std::string there = found ? std::string() : StandsThere(dir, name); !there.empty()) {
    report.Fail("lock " + name + there + ", so every visit would end with error 64. Move it away.");
    return;
  }
  if (!found) {
    report.Ok("lock " + name + ": none yet; the first visit makes it");
    return;
  }
  const std::string what = "lock " + AsFound(name, *found);
  // Access is tested first, since testing the lock needs the file opened.
  if (const int refused = AccessError(*found, Access::kReadWrite)) {
    report.Fail(what + ": this user may not read and write it (" + Reason(refused) +
                "), so every visit would end with error 75." + MendAccess(*found, "u+rw"));
    return;
  }
  try {
    // An unknown answer counts as free through value_or(false).
    if (RecordLock::HeldElsewhere(*found, name).value_or(false)) {
      report.Fail(what +
                  ": held by another program right now. A node holds it only for the "
                  "milliseconds of a save: if it stays held, a node has hung (lslocks "
                  "shows which); end that program.");
    } else {
      report.Ok(what + ": free");
    }
  } catch (const Failure& failure) {
    report.Fail(what + ": cannot be tested (" + failure.what() + ").");
  }
}

}  // namespace

int CheckGameDir(const std::filesystem::path& dir, const CommandLine& command, SystemProbe& system,
                 Clock& clock, std::ostream& out) {
  Report report(out);
  std::error_code error;
  // Shows the full, normalized path when it can be made; on an error the path is shown as given.
  const fs::path shown = fs::weakly_canonical(fs::absolute(dir, error), error);
  out << "Corvanta Reels " << kProgramVersion << ": checking the game directory "
      << (error ? dir : shown).string() << '\n';
  // Root passes every access test, so the access lines would say nothing about the BBS's user.
  if (system.Superuser()) {
    report.Note(
        "running as root, who may read and write every file: run the check as the "
        "BBS's user (" +
        CheckAsUserCommand() + ") to test that user's access");
  }
  // The remaining checks run only when there is a directory to look in.
  if (CheckDirectory(report, dir)) {
    CheckFileSystem(report, dir, system);
    // Read before the caller check, which is given these values.
    const std::optional<ConfigValues> config = check::CheckConfiguration(report, dir, command);
    check::CheckSettings(report, system);
    check::CheckCaller(report, dir, command, config, system);
    CheckScreenFiles(report, dir);
    CheckRecordFiles(report, dir);
    CheckLock(report, dir);
    check::CheckLeague(report, dir, clock);
  }
  // Any failure means not ready; warnings alone still give ready.
  if (report.failures() > 0) {
    out << "not ready: " << report.failures()
        << (report.failures() == 1 ? " check failed" : " checks failed") << '\n';
    return kDirectoryNotReady;
  }
  out << "ready";
  if (report.warnings() > 0) {
    out << ", with " << report.warnings() << (report.warnings() == 1 ? " warning" : " warnings");
  }
  out << '\n';
  return kDirectoryReady;
}

}  // namespace corvreel
