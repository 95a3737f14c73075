/*
 * Judges from user and group entries and mode bits alone whether the mailer's account could write
 * what the door makes for it, and reports the packets waiting in league/pending.
 * CheckMailerAccount finds the account (named, or the outbound's owner) and resolves all its
 * groups. It then runs MayWrite on each file or folder the door would make or has made, gathering
 * every refusal into one warning. CheckPending walks league/pending and dates its oldest regular
 * file by the clock. Neither changes any file.
 */
#include "check/mailer_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "platform/file_ops.h"
#include "platform/processes.h"

namespace corvreel::check {
namespace {

namespace fs = std::filesystem;

// The account's user id and every group getgrouplist gives for it, its primary group included.
struct Account {
  std::string name;
  uid_t uid = 0;
  std::vector<gid_t> groups;
};

std::optional<Account> AccountOf(const passwd* entry) {
  if (!entry) return std::nullopt;
  Account account{entry->pw_name, entry->pw_uid, {}};
  // Starts with room for 64 groups. When getgrouplist returns below zero, count holds the number
  // needed, so the list is grown and read again.
  int count = 64;
  account.groups.resize(static_cast<std::size_t>(count));
  if (::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count) < 0) {
    account.groups.resize(static_cast<std::size_t>(count));
    ::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count);
  }
  // Trims the list to the groups actually returned; max keeps a negative count from resizing below
  // zero.
  account.groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  return account;
}

// Whether `account` may write a file or folder of this owner, group and mode.
bool MayWrite(const Account& account, uid_t owner, gid_t group, mode_t mode) {
  // Root may write anything whatever the mode.
  if (account.uid == 0) return true;
  // The owner is judged by the owner bit alone, even when the group or other bit would allow it.
  // Example: mode 0464 for the owner gives false.
  if (account.uid == owner) return (mode & S_IWUSR) != 0;
  if (std::find(account.groups.begin(), account.groups.end(), group) != account.groups.end()) {
    return (mode & S_IWGRP) != 0;
  }
  return (mode & S_IWOTH) != 0;
}

// The group a file made in `folder` gets: the folder's when it is setgid, else this process's.
gid_t GroupMadeIn(const fs::path& folder) {
  struct stat about {};
  // When stat fails or the folder is not setgid, the process's own group is used.
  if (::stat(folder.c_str(), &about) == 0 && (about.st_mode & S_ISGID)) return about.st_gid;
  return TheProcesses().GroupId();
}

std::string GroupName(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// "3 minutes", "2 hours 5 minutes", "4 days".
std::string Age(double seconds) {
  // A negative age counts as zero and part minutes are dropped. Example: 7500 s is 125 minutes, "2
  // hours 5 minutes"; 3000 minutes is at least 48*60, so "2 days".
  const long minutes = static_cast<long>(std::max(seconds, 0.0) / 60);
  if (minutes < 60) return std::to_string(minutes) + " minutes";
  if (minutes < 48 * 60) {
    return std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " minutes";
  }
  return std::to_string(minutes / (24 * 60)) + " days";
}

}  // namespace

void CheckMailerAccount(Report& report, const fs::path& dir, const league::LeagueConfig& config) {
  std::optional<Account> mailer;
  std::string named = config.mailer_user;
  if (!named.empty()) {
    mailer = AccountOf(::getpwnam(named.c_str()));
  } else {
    struct stat outbound {};
    if (::stat(config.outbound.c_str(), &outbound) != 0) return;  // said by the folder's line
    // The outbound's owner stands in for the mailer, and `named` is set for the warning in case
    // that uid has no password entry.
    mailer = AccountOf(::getpwuid(outbound.st_uid));
    named = "the outbound's owner " + std::to_string(outbound.st_uid);
  }
  if (!mailer) {
    report.Warn("league mailer account " + Quoted(named) +
                ": no such user. Name binkd's account on a mailer-user line of LEAGUE.CFG.");
    return;
  }
  const std::string who = "league mailer account " + Quoted(mailer->name);
  const uid_t door = TheProcesses().UserId();
  // When the mailer runs as the door's own user, no mode needs comparing.
  if (mailer->uid == door) {
    report.Ok(who + ": the door's own user, so it may change what the door makes");
    return;
  }
  // These are the modes the door's new files and folders get under this process's umask. Example:
  // umask 022 turns 0777 into 0755, so there is no group write.
  const mode_t file_mode = Umasked(kNewFileMode);
  const mode_t folder_mode = Umasked(0777);
  std::vector<std::string> faults;
  const gid_t flo_group = GroupMadeIn(config.outbound);
  // A .flo file the door makes is owned by the door's user, with the group the outbound's setgid
  // rule gives it.
  if (!MayWrite(*mailer, door, flo_group, file_mode)) {
    faults.push_back("the .flo files the door makes in the outbound (mode " + Octal(file_mode) +
                     ", group " + GroupName(flo_group) + ")");
  }
  // The folders of league/out: those there now as they are, and one to come as it will be made.
  const fs::path league = dir / std::string(league::paths::kFolder);
  const fs::path out = league / std::string(league::paths::kOut);
  std::error_code error;
  std::vector<fs::path> folders;
  // League/out itself is checked, plus its direct children only. On a missing folder the iterator
  // sets error and the loop never runs.
  if (fs::is_directory(out, error)) folders.push_back(out);
  for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
    folders.push_back(it->path());
  }
  // A new folder's group is judged in the deepest of out, league and dir that exists now, where it
  // would actually be made.
  const fs::path parent = fs::is_directory(out, error)      ? out
                          : fs::is_directory(league, error) ? league
                                                            : dir;
  const gid_t new_group = GroupMadeIn(parent);
  if (!MayWrite(*mailer, door, new_group, folder_mode)) {
    faults.push_back("the folders the door makes in league/out (mode " + Octal(folder_mode) +
                     ", group " + GroupName(new_group) + ")");
  }
  for (const fs::path& folder : folders) {
    struct stat about {};
    // Existing folders are judged by their real owner, group and mode; one that stat cannot read
    // is skipped.
    if (::stat(folder.c_str(), &about) == 0 &&
        !MayWrite(*mailer, about.st_uid, about.st_gid, about.st_mode)) {
      faults.push_back(folder.lexically_relative(dir).string() + " (mode " +
                       Octal(about.st_mode & 07777) + ", group " + GroupName(about.st_gid) + ")");
    }
  }
  if (faults.empty()) {
    report.Ok(who + ": may change the .flo files and remove the packets the door makes");
    return;
  }
  std::string text = who + " could not write ";
  // All refusals go into one warning, joined with "; ".
  for (std::size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i];
  report.Warn(text +
              ". Run the door under umask 002, make the game directory and the outbound "
              "setgid directories of a group both users are in: see part B of docs/league.md.");
}

void CheckPending(Report& report, const fs::path& dir, const league::LeagueConfig& config,
                  Clock& clock) {
  const fs::path pending =
      dir / std::string(league::paths::kFolder) / std::string(league::paths::kPending);
  int count = 0;
  std::time_t oldest = 0;
  std::error_code error;
  // A missing league/pending sets error, so the walk does not run and count stays 0; any error
  // during the walk also ends it.
  for (fs::recursive_directory_iterator it(pending, error), end; !error && it != end;
       it.increment(error)) {
    struct stat about {};
    // Skips dot files, entries lstat cannot read, and anything not a regular file. Because lstat
    // does not follow links, symbolic links are skipped too.
    if (it->path().filename().string().starts_with(".") ||
        ::lstat(it->path().c_str(), &about) != 0 || !S_ISREG(about.st_mode)) {
      continue;
    }
    ++count;
    // An oldest of 0 means no file has been seen yet.
    if (oldest == 0 || about.st_mtime < oldest) oldest = about.st_mtime;
  }
  if (count == 0) {
    report.Ok("league packets waiting for the mailer's lock: none");
    return;
  }
  const auto age = static_cast<double>(clock.WallSeconds() - oldest);
  const std::string text =
      "league packets waiting for the mailer's lock: " + std::to_string(count) +
      ", the oldest for " + Age(age) + " (LEAGUE.LOG says whose lock holds them)";
  // Example: stale_busy_minutes 30 gives a limit of 1800 s; older packets warn, younger ones are
  // only noted, and neither fails the check.
  if (age > config.stale_busy_minutes * 60.0) {
    report.Warn(text);
  } else {
    report.Note(text);
  }
}

}  // namespace corvreel::check
