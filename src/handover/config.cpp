/*
 * Turns the sysop's configuration file into the session's start-up values. ReadConfig finds the
 * file through ReadConfigFile, which reads it whole and hands the bytes to ParseConfig;
 * ParseConfig splits them with TextFileLines and takes one value from each of the first six lines.
 * JudgeConfig then lists the faults in the order start-up meets them, and ReadConfig acts on only
 * the first. ChooseConfigFile and IsLocalCommand read the command-line tail that decides which
 * file is opened.
 */
#include "handover/config.h"

#include <cmath>

#include "platform/failure.h"
#include "platform/files.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kDefaultConfigFile = "CORVREEL.CFG";
constexpr char kEndOfFile = '\x1a';

constexpr std::string_view kCannotFind = "Cannot find ";
constexpr std::string_view kCheckDirectory = ". Please check your Game Directory.. Terminating..";
constexpr std::string_view kBadIrq = "IMPROPER IRQ SPECIFIED IN .CFG FILE.. Terminating..";
constexpr std::string_view kBadConfig = "Incorrect or no configuration available.. Terminating...";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// A numeric value of the file: it ends at the first blank or comma, and text that is not a
// number reads as 0. So does a number too large to hold, which would otherwise pass the check.
float NumericField(std::string_view line) {
  line = WithoutLeadingBlanks(line);
  // The number stops at the first blank, tab or comma, so "30, minutes" reads as 30.
  line = line.substr(0, line.find_first_of(" \t,"));
  const auto value = static_cast<float>(ReadNumber(line));
  return std::isfinite(value) ? value : 0.0f;
}

// A text value of the file: it ends at a comma; blanks around it are not part of it.
std::string TextField(std::string_view line) {
  line = WithoutLeadingBlanks(line);
  line = line.substr(0, line.find(','));
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

std::string ChooseConfigFile(std::string_view command_line) {
  const std::string_view tail = WithoutLeadingBlanks(command_line);
  // A tail such as "node3.cfg /l" also falls back to the default file, because "/L" is looked for
  // anywhere in the upper-cased tail.
  if (tail.empty() || Upper(tail).find("/L") != std::string::npos) {
    return std::string(kDefaultConfigFile);
  }
  return std::string(tail);
}

bool IsLocalCommand(std::string_view command_line) {
  return Upper(WithoutLeadingBlanks(command_line)) == "/L";
}

std::vector<std::string> TextFileLines(std::string_view content) {
  // Bytes after the first end-of-file byte are dropped before any line is split.
  content = content.substr(0, content.find(kEndOfFile));
  std::vector<std::string> lines;
  std::size_t at = 0;
  // "a\r\nb\rc\n" gives "a", "b" and "c". A final line end adds no empty line, but "\r\n\r\n"
  // gives two empty lines.
  while (at < content.size()) {
    std::size_t end = content.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = content.size();
    lines.emplace_back(content.substr(at, end - at));
    at = end;
    if (at < content.size() && content[at] == '\r') {
      ++at;
      if (at < content.size() && content[at] == '\n') ++at;
    } else if (at < content.size()) {
      ++at;  // LF alone, as Linux packages write it
    }
  }
  return lines;
}

ConfigValues ParseConfig(std::string_view content, std::string_view drop_file_option) {
  const std::vector<std::string> lines = TextFileLines(content);
  ConfigValues values;
  values.lines = lines.size();
  // Lines are numbered from 1. A number past the last line gives an empty view, so a missing line
  // reads as empty text or 0.
  auto line = [&](std::size_t number) {
    return number <= lines.size() ? std::string_view(lines[number - 1]) : std::string_view();
  };
  values.DropFile = drop_file_option.empty() ? line(1) : drop_file_option;
  values.MinutesAllowed = NumericField(line(2));
  values.TurnsPerDay = NumericField(line(3));
  values.ConfigValue4 = NumericField(line(4));
  values.IrqSpec = TextField(line(5));
  values.PortAddress = Upper(TextField(line(6)));
  values.byte_order_mark = line(1).starts_with(kByteOrderMark);
  for (std::size_t number = kConfigLines + 1; number <= lines.size(); ++number) {
    if (!WithoutLeadingBlanks(line(number)).empty()) {
      values.unread_line = number;
      values.unread_text = line(number);
      break;
    }
  }
  return values;
}

std::vector<ConfigFault> JudgeConfig(const ConfigValues& values) {
  using Kind = ConfigFault::Kind;
  std::vector<ConfigFault> faults;
  // A file of four lines or fewer has no line 5, so no IRQ to refuse: its first fault is the
  // count of lines, as start-up meets it.
  if (!values.IrqSpec.empty()) {
    const double irq = ReadNumber(values.IrqSpec);
    // The test is written as a negation, so any value that fails both comparisons is refused. "16"
    // is refused and "5" passes.
    if (!(irq >= 2 && irq <= 15)) {
      faults.push_back({Kind::kBadIrq, "line 5, the IRQ, is \"" + values.IrqSpec +
                                           "\": give 2 to 15, or leave the line empty"});
    }
  }
  if (values.lines < kConfigLines) {
    faults.push_back(
        {Kind::kCutShort, "it has " + std::to_string(values.lines) +
                              " lines and needs six, one value a line (an empty line for an empty "
                              "value)"});
  }
  auto refuse = [&](bool refused, std::string words) {
    if (refused) faults.push_back({Kind::kRefused, std::move(words)});
  };
  // Each of these is checked on its own, so several kRefused faults can be listed together for the
  // check.
  refuse(values.DropFile.empty(), "line 1 names no drop file (nor does --dropfile)");
  refuse(values.MinutesAllowed == 0, "line 2, the minutes, is 0 or not a number");
  refuse(values.TurnsPerDay == 0, "line 3, the spins a day, is 0 or not a number");
  refuse(values.ConfigValue4 == 0, "line 4 is 0 or not a number; it must not be 0");
  return faults;
}

std::optional<ConfigValues> ReadConfigFile(const std::filesystem::path& dir,
                                           const std::string& name,
                                           std::string_view drop_file_option) {
  const auto path = FindFile(dir, name);
  if (!path) return std::nullopt;
  return ParseConfig(ReadWholeFile(*path, name), drop_file_option);
}

void ReadConfig(Door& door, std::string_view drop_file_option) {
  SessionState& s = door.s;
  door.ToConsole("\x1b[2J\x1b[1;1H");
  s.CurrentFile = s.ConfigFile;
  const std::optional<ConfigValues> values =
      ReadConfigFile(door.dir, s.ConfigFile, drop_file_option);
  if (!values) {
    door.LocalLine(std::string(kCannotFind) + s.ConfigFile + std::string(kCheckDirectory));
    door.EndProgram(kStartRefused);
  }
  // The values are copied into the session before they are judged, so the session holds them even
  // on the paths that end the program.
  s.DropFile = values->DropFile;
  s.MinutesAllowed = values->MinutesAllowed;
  s.TurnsPerDay = values->TurnsPerDay;
  s.ConfigValue4 = values->ConfigValue4;
  s.IrqSpec = values->IrqSpec;
  s.PortAddress = values->PortAddress;
  const std::vector<ConfigFault> faults = JudgeConfig(*values);
  if (faults.empty()) return;
  switch (faults.front().kind) {
    case ConfigFault::Kind::kBadIrq:
      door.LocalLine(kBadIrq);
      break;
    case ConfigFault::Kind::kCutShort:
      // A short file is thrown to the error trap as a read past the end, not told on the sysop's
      // screen.
      throw Failure(code::kInputPastEnd, s.CurrentFile,
                    s.CurrentFile + " has fewer than " + std::to_string(kConfigLines) + " lines");
    case ConfigFault::Kind::kRefused:
      door.LocalLine(kBadConfig);
      break;
  }
  // This is reached after the kBadIrq or kRefused message.
  door.EndProgram(kStartRefused);
}

}  // namespace corvreel
