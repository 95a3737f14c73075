// The game directory check's report (check/game_dir_check.h): one line per check, its verdict
// first, and the words the lines share.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace corvreel::check {

enum class Verdict { kOk, kNote, kWarning, kFailed };

// The check's output: one line per check, its verdict first.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Line(Verdict verdict, std::string_view text);
  void Ok(std::string_view text) { Line(Verdict::kOk, text); }
  void Note(std::string_view text) { Line(Verdict::kNote, text); }
  void Warn(std::string_view text) { Line(Verdict::kWarning, text); }
  void Fail(std::string_view text) { Line(Verdict::kFailed, text); }
  int failures() const { return failures_; }
  int warnings() const { return warnings_; }

 private:
  std::ostream& out_;
  int failures_ = 0;
  int warnings_ = 0;
};

// A number as the sysop wrote it: 60, 30.5.
std::string Number(double value);

// A text in double quotes, as the check quotes what it found.
std::string Quoted(std::string_view text);

// What the system said when it refused, in words ("Permission denied").
std::string Reason(int error_number);

// What mends this user's access to `path`: its owner, group and mode, and the commands that give
// it to this user with the permissions `granted` (as chmod writes them), for root to run:
// " It belongs to root, group root, mode 0444: as root, chown bbs '/srv/game/Player.$$$' &&
// chmod u+rw '/srv/game/Player.$$$'."
std::string MendAccess(const std::filesystem::path& path, std::string_view granted);

// The command that runs this check as another user, with this program's full path (sudo and
// runuser do not search /usr/games): "runuser -u USER -- /usr/games/corvreel --check".
std::string CheckAsUserCommand();

// How the check tells the sysop to lay out a game directory.
inline constexpr std::string_view kLayOut = "corvreel-setup DIR lays out a ready directory";

// ": a directory stands there, not a file" and the like, for what stands under `name` in `dir`
// where a file belongs; empty when an ordinary file or nothing does.
std::string StandsThere(const std::filesystem::path& dir, std::string_view name);

}  // namespace corvreel::check
