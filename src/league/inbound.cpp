/*
 * Finds the league's packets in the mailer's inbound and disposes of what a sync refuses.
 * ListArrivals keeps names that carry the league's tag and extension, puts those whose address key
 * belongs to a member ahead of the rest, and caps the total. A Refusals object, built once per
 * sync, counts what league/bad already holds. Refuse and SetAside then add to league/bad until
 * kMaxBadFiles is reached, and take each file out from under the league's names. Log reports the
 * tallies and the first refusal in one line.
 */
#include "league/inbound.h"

#include <algorithm>
#include <set>

#include "league/league_files.h"
#include "league/packet.h"
#include "league/signing.h"
#include "platform/atomic_file.h"
#include "records/sanitise.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

// The width of AddressKey's output, which follows the tag and its dash in a packet's name.
constexpr std::size_t kKeyDigits = 16;
constexpr std::string_view kAside = ".aside";

// A name for league/bad: the file's own made safe, never hidden.
std::string SafeFileName(const fs::path& file) {
  std::string name = SanitiseName(file.filename().string());
  std::replace(name.begin(), name.end(), ' ', '_');
  std::replace(name.begin(), name.end(), '/', '_');
  // A name that is empty or starts with a dot gets "packet" in front, so ".crl" becomes
  // "packet.crl".
  if (name.empty() || name.starts_with(".")) name = "packet" + name;
  return name;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as present and is not
  // chosen as a target.
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string PacketFileName(std::string_view league, const FtnAddress& board,
                           std::uint64_t sequence) {
  return LeagueTag(league) + "-" + AddressKey(board) + "-" + std::to_string(sequence) +
         std::string(kPacketExtension);
}

std::vector<Arrival> ListArrivals(const LeagueConfig& config, std::size_t limit) {
  const std::string prefix = LeagueTag(config.league) + "-";
  std::set<std::string> members;
  for (const Member& member : config.members) members.insert(AddressKey(member.address));
  std::vector<Arrival> of_members, others;
  std::error_code error;
  for (fs::directory_iterator it(config.inbound, error), end; !error && it != end;
       it.increment(error)) {
    // Names are compared in lower case, so a name the mailer upper-cased still matches; the
    // hexadecimal key is lower case too.
    const std::string name = LowerCase(it->path().filename().string());
    if (!name.starts_with(prefix) || !name.ends_with(kPacketExtension)) continue;
    std::error_code type_error;
    const Arrival arrival{it->path(),
                          it->symlink_status(type_error).type() == fs::file_type::regular};
    const bool of_member = name.size() > prefix.size() + kKeyDigits &&
                           name[prefix.size() + kKeyDigits] == '-' &&
                           members.contains(name.substr(prefix.size(), kKeyDigits));
    // Member files fill up to the limit. Other files take only the room left at the moment they
    // are seen, in directory order, and are trimmed again after sorting, once every member file is
    // known.
    if (of_member && of_members.size() < limit) {
      of_members.push_back(arrival);
    } else if (!of_member && of_members.size() + others.size() < limit) {
      others.push_back(arrival);
    }
  }
  const auto by_name = [](const Arrival& a, const Arrival& b) { return a.path < b.path; };
  std::sort(of_members.begin(), of_members.end(), by_name);
  std::sort(others.begin(), others.end(), by_name);
  // of_members never exceeds limit, so this cannot wrap; a limit of 256 with 250 member files
  // leaves 6 places for the rest.
  const std::size_t room = limit - of_members.size();
  if (others.size() > room) others.resize(room);
  of_members.insert(of_members.end(), others.begin(), others.end());
  return of_members;
}

Refusals::Refusals(const fs::path& dir) : dir_(dir), bad_(LeagueFolder(dir, paths::kBad)) {
  std::error_code error;
  for (fs::directory_iterator it(bad_, error), end; !error && it != end && in_bad_ < kMaxBadFiles;
       it.increment(error)) {
    ++in_bad_;
  }
}

fs::path Refusals::TargetFor(const fs::path& file) const {
  const std::string name = SafeFileName(file);
  fs::path target = bad_ / name;
  // Tries the safe name first, then name.1, name.2 and so on, while each candidate already exists.
  for (int n = 1; Exists(target) && n <= static_cast<int>(kMaxBadFiles); ++n) {
    target = bad_ / (name + "." + std::to_string(n));
  }
  return target;
}

void Refusals::Refuse(const fs::path& file, std::string_view bytes, std::string_view why) {
  if (first_.empty()) first_ = SafeFileName(file) + ": " + std::string(why);
  if (in_bad_ < kMaxBadFiles) {
    const fs::path target = TargetFor(file);
    // Whole under its name and on the disk before the file itself goes from the inbound.
    WriteFileAtomically(target, bytes.substr(0, kBadKeepBytes), target.filename().string());
    ++in_bad_;
    ++kept_;
  } else {
    ++dropped_;
  }
  std::error_code ignored;
  // The file leaves the inbound whether it was kept or dropped, so it is not judged again at the
  // next sync.
  fs::remove(file, ignored);
}

void Refusals::SetAside(const fs::path& file) {
  if (first_.empty()) first_ = SafeFileName(file) + ": no ordinary file; not opened";
  ++aside_;
  std::error_code error;
  if (in_bad_ < kMaxBadFiles) {
    // A rename fails across file systems; that case falls through to the in-place rename below.
    fs::rename(file, TargetFor(file), error);
    if (!error) {
      // Both folders flushed: after a power cut it stands in one of them.
      static_cast<void>(FlushFolderError(bad_));
      static_cast<void>(FlushFolderError(file.parent_path()));
      ++in_bad_;
      return;
    }
  }
  // With ".aside" added, the name no longer ends in the packet extension, so ListArrivals passes
  // over it from now on.
  fs::rename(file, fs::path(file) += kAside, error);
}

void Refusals::Log(Clock& clock) const {
  if (count() == 0) return;
  std::string line = std::to_string(count()) + " files refused: " + std::to_string(kept_) +
                     " kept in league/bad (their first " + std::to_string(kBadKeepBytes / 1024) +
                     " KiB)";
  if (dropped_ > 0) {
    line += "; " + std::to_string(dropped_) + " removed unkept (league/bad holds " +
            std::to_string(kMaxBadFiles) + " files)";
  }
  if (aside_ > 0) {
    line += "; " + std::to_string(aside_) + " no ordinary file (set aside unopened)";
  }
  LogLine(dir_, clock, line + "; the first: " + first_);
}

}  // namespace corvreel::league
