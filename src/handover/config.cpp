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

ConfigValues ParseConfig(std::string_view content) {
  const std::vector<std::string> lines = TextFileLines(content);
  ConfigValues values;
  values.lines = lines.size();
  auto line = [&](std::size_t number) {
    return number <= lines.size() ? std::string_view(lines[number - 1]) : std::string_view();
  };
  values.DropFile = line(1);
  values.MinutesAllowed = NumericField(line(2));
  values.TurnsPerDay = NumericField(line(3));
  values.ConfigValue4 = NumericField(line(4));
  values.IrqSpec = TextField(line(5));
  values.PortAddress = Upper(TextField(line(6)));
  return values;
}

bool IrqOutOfRange(std::string_view irq_spec) {
  if (irq_spec.empty()) return false;
  const double irq = ReadNumber(irq_spec);
  return !(irq >= 2 && irq <= 15);
}

bool ConfigRefused(std::string_view drop_file, float minutes, float turns, float fourth) {
  return drop_file.empty() || turns == 0 || minutes == 0 || fourth == 0;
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
  const ConfigValues values = ParseConfig(ReadWholeFile(*path, s.CurrentFile));
  // Values are taken in order; the first one missing is a read past the end of the file. The
  // IRQ is judged as soon as it is read, before line 6 is looked for.
  auto need = [&](std::size_t lines) {
    if (values.lines < lines) {
      throw Failure(code::kInputPastEnd, s.CurrentFile,
                    s.CurrentFile + " has fewer than " + std::to_string(kConfigLines) + " lines");
    }
  };
  need(kConfigLines - 1);
  s.DropFile = values.DropFile;
  s.MinutesAllowed = values.MinutesAllowed;
  s.TurnsPerDay = values.TurnsPerDay;
  s.ConfigValue4 = values.ConfigValue4;
  s.IrqSpec = values.IrqSpec;
  if (IrqOutOfRange(s.IrqSpec)) {
    door.LocalLine(kBadIrq);
    door.EndProgram(kStartRefused);
  }
  need(kConfigLines);
  s.PortAddress = values.PortAddress;
}

void CheckConfig(Door& door) {
  const SessionState& s = door.s;
  if (ConfigRefused(s.DropFile, s.MinutesAllowed, s.TurnsPerDay, s.ConfigValue4)) {
    door.LocalLine(kBadConfig);
    door.EndProgram(kStartRefused);
  }
}

}  // namespace corvreel
