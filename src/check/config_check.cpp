/*
 * Reads the configuration file a visit would read, judges it by the visit's rules, and returns the
 * values so that the caller checks further on can judge the drop file and the line. The steps run
 * in a fixed order: an unreadable or missing file fails and returns nothing; a byte-order mark
 * fails but is stripped and judging goes on; lines past the sixth only warn; faults found by
 * JudgeConfig fail but still return the values; otherwise one ok line sums up the settings.
 */
#include "check/config_check.h"

#include <string>
#include <vector>

#include "platform/failure.h"

namespace corvreel::check {
namespace {

// The most of a line's text a check line shows.
constexpr std::size_t kShown = 40;

}  // namespace

std::optional<ConfigValues> CheckConfiguration(Report& report, const std::filesystem::path& dir,
                                               const CommandLine& command) {
  // Chosen from the command line's tail, the same way a visit chooses it.
  const std::string name = ChooseConfigFile(command.tail);
  const std::string what = "configuration " + name;
  std::optional<ConfigValues> values;
  try {
    // A thrown Failure means the file is there but unreadable; an empty result means no file was
    // found.
    values = ReadConfigFile(dir, name, command.drop_file);
  } catch (const Failure& failure) {
    report.Fail(what + ": cannot be read (" + failure.what() + ").");
    return std::nullopt;
  }
  if (!values) {
    // Tells a directory or other non-file under the name apart from plain absence.
    const std::string there = StandsThere(dir, name);
    report.Fail(what + (there.empty() ? ": not found in the game directory" : there) +
                ". Copy the sample (" + std::string(kLayOut) +
                ") or name your file on the command line.");
    return std::nullopt;
  }
  if (values->byte_order_mark && command.drop_file.empty()) {
    report.Fail(what +
                ": line 1 begins with a byte-order mark (the bytes EF BB BF, which some editors "
                "write first and do not show), and a visit takes it as part of the drop file's "
                "name, so the file is never found. Save the file as plain text without it.");
    // The failure is already counted; stripping the mark lets the name behind it be judged by the
    // later checks.
    values->DropFile.erase(0, kByteOrderMark.size());
  }
  if (values->unread_line > 0) {
    report.Warn(what + ": line " + std::to_string(values->unread_line) + " (" +
                Quoted(values->unread_text.substr(0, kShown)) +
                ") and any after it are not read: the door reads six lines, one value a line. "
                "A value there may belong on a line above.");
  }
  const std::vector<ConfigFault> faults = JudgeConfig(*values);
  if (!faults.empty()) {
    std::string text;
    // All the faults go on one failed line, joined with "; ".
    for (const ConfigFault& fault : faults) text += (text.empty() ? "" : "; ") + fault.words;
    report.Fail(what + ": " + text + ".");
    // The values are returned even with faults, so the later checks still have a drop file to look
    // at.
    return values;
  }
  std::string text = what + ": " + Number(values->MinutesAllowed) + " minutes, " +
                     Number(values->TurnsPerDay) + " spins a day, drop file " + values->DropFile;
  if (!command.drop_file.empty()) text += " (from --dropfile)";
  report.Ok(text);
  return values;
}

}  // namespace corvreel::check
