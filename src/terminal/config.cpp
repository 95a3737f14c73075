#include "terminal/config.h"

#include <cmath>

#include "platform/failure.h"
#include "platform/files.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kDefaultConfigFile = "CORVREEL.CFG";
constexpr char kEndOfFile = '\x1a';
constexpr int kConfigLines = 6;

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
  if (tail.empty() || Upper(tail).find("/L") != std::string::npos) {
    return std::string(kDefaultConfigFile);
  }
  return std::string(tail);
}

bool IsLocalCommand(std::string_view command_line) {
  return Upper(WithoutLeadingBlanks(command_line)) == "/L";
}

std::vector<std::string> TextFileLines(std::string_view content) {
  content = content.substr(0, content.find(kEndOfFile));
  std::vector<std::string> lines;
  std::size_t at = 0;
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

void ReadConfig(Door& door) {
  SessionState& s = door.s;
  door.ToConsole("\x1b[2J\x1b[1;1H");
  const auto path = FindFile(door.dir, s.ConfigFile);
  if (!path) {
    door.LocalLine(std::string(kCannotFind) + s.ConfigFile + std::string(kCheckDirectory));
    door.EndProgram(kStartRefused);
  }
  s.CurrentFile = s.ConfigFile;
  const std::vector<std::string> lines = TextFileLines(ReadWholeFile(*path, s.CurrentFile));
  // Values are taken in order; the first one missing is a read past the end of the file.
  auto line = [&](std::size_t number) -> const std::string& {
    if (lines.size() < number) {
      throw Failure(code::kInputPastEnd, s.CurrentFile,
                    s.CurrentFile + " has fewer than " + std::to_string(kConfigLines) + " lines");
    }
    return lines[number - 1];
  };

  s.DropFile = line(1);
  s.MinutesAllowed = NumericField(line(2));
  s.TurnsPerDay = NumericField(line(3));
  s.ConfigValue4 = NumericField(line(4));
  s.IrqSpec = TextField(line(5));
  if (!s.IrqSpec.empty()) {
    const double irq = ReadNumber(s.IrqSpec);
    if (!(irq >= 2 && irq <= 15)) {
      door.LocalLine(kBadIrq);
      door.EndProgram(kStartRefused);
    }
  }
  s.PortAddress = Upper(TextField(line(6)));
}

void CheckConfig(Door& door) {
  const SessionState& s = door.s;
  if (s.DropFile.empty() || s.TurnsPerDay == 0 || s.MinutesAllowed == 0 || s.ConfigValue4 == 0) {
    door.LocalLine(kBadConfig);
    door.EndProgram(kStartRefused);
  }
}

}  // namespace corvreel
