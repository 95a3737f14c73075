// The caller's side of the game directory check: the drop file and the caller's line as the
// visit's own readers take them (handover/), and the settings through the door's own reading.
#include "check/caller_check.h"

#include <algorithm>
#include <vector>

#include "handover/caller.h"
#include "handover/channels.h"
#include "platform/ascii_case.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "records/sanitise.h"

namespace corvreel::check {
namespace {

namespace fs = std::filesystem;

using settings::kStdio;
using settings::PortSetting;

// The names of the door's settings begin so; the sysop's screen is named by one without words.
constexpr std::string_view kPrefix = "CORVREEL_";
constexpr std::string_view kConsole = "CORVREEL_CONSOLE";
// A known name further than this many edits from a name set is not offered as what was meant.
constexpr std::size_t kFarEdits = 3;

// What keeps `device` from being a caller's serial line; empty when it is a character device.
std::string NotADevice(const std::string& device) {
  std::error_code error;
  const fs::file_status status = fs::status(device, error);
  if (!fs::exists(status)) return "which does not exist";
  if (!fs::is_character_file(status)) return "which is not a serial device";
  return {};
}

// Whether the door speaks telnet on a line, and what decided it.
std::string TelnetWords(SystemProbe& system, bool by_default) {
  const std::optional<std::string> telnet = system.Variable(settings::kTelnet.name);
  const bool chosen = telnet && SettingChoice(settings::kTelnet, *telnet).has_value();
  return std::string(system.TelnetWanted(by_default) ? "telnet on" : "telnet off") +
         (chosen ? " (CORVREEL_TELNET)" : " (the default)");
}

// Where the sysop's screen goes while the caller has standard I/O.
// `while_text` says when: "the caller has standard I/O", "the caller is on the socket".
void CheckConsoleSetting(Report& report, SystemProbe& system,
                         std::string_view while_text = "the caller has standard I/O") {
  const std::optional<std::string> console = system.Variable(kConsole);
  if (!console || console->empty()) {
    report.Note("CORVREEL_CONSOLE unset: your local screen goes nowhere while " +
                std::string(while_text));
    return;
  }
  const fs::path path(*console);
  std::error_code error;
  const bool there = fs::exists(path, error);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const int refused =
      there ? AccessError(path, Access::kReadWrite) : AccessError(folder, Access::kReadWrite);
  if (refused != 0) {
    report.Warn("CORVREEL_CONSOLE=" + *console + ": this user may not write it (" +
                Reason(refused) + "); your local screen would go nowhere.");
  } else {
    report.Ok("CORVREEL_CONSOLE=" + *console + ": your local screen goes there");
  }
}

// The line of a remote caller on `port` (the drop file's port, with its colon).
void CheckLine(Report& report, const std::optional<ConfigValues>& config, const std::string& port,
               const std::string& speed, SystemProbe& system) {
  const PortFault fault = JudgePort(port, config ? config->PortAddress : std::string());
  if (fault == PortFault::kBadAddress) {
    report.Fail("link: configuration line 6, the port address, is " + Quoted(config->PortAddress) +
                ": the door stops with \"Incorrectly specified NON-STANDARD Port Address\". Give "
                "four hexadecimal digits such as 02E8, or leave the line empty.");
    return;
  }
  if (fault == PortFault::kBadName) {
    const std::string wrong = port == ":" ? std::string("port line is empty")
                                          : "port " + Quoted(port) + " is not COM1 to COM4";
    report.Fail("link: the drop file's " + wrong +
                ": a visit ends with error 98 \"COM PORT IMPROPERLY DEFINED\". Set the BBS to "
                "write COM1 to COM4 (COM0 for a local caller).");
    return;
  }
  const std::string device = system.PortDevice(port);
  if (device.empty()) {
    report.Fail("link: the drop file's port " + Quoted(port) +
                " is not COM1 to COM4: a visit ends with error 64 \"BAD FILE NAME\". Set the "
                "BBS to write COM1 to COM4 (COM0 for a local caller).");
    return;
  }
  const std::string variable = PortSetting(port);
  const std::optional<std::string> setting = system.Variable(variable);
  const std::string source =
      setting && !setting->empty() ? variable + "=" + *setting : variable + " unset";
  if (device == kStdio) {
    report.Ok("link: " + port + " is the caller on the door's standard input and output (" +
              source + "), " + TelnetWords(system, false));
    CheckConsoleSetting(report, system);
    return;
  }
  const std::string what = "link: " + port + " is " + device + " (" + source + ")";
  if (const std::string fault_words = NotADevice(device); !fault_words.empty()) {
    report.Fail(what + ", " + fault_words + ". Set " + variable +
                " to the line's device (such as /dev/ttyUSB0), or to stdio when the BBS gives "
                "the door the caller on its standard input and output.");
  } else if (const int refused = AccessError(device, Access::kReadWrite)) {
    report.Fail(what + ": this user may not read and write it (" + Reason(refused) +
                "). Add the BBS's user to the device's group (dialout on Debian).");
  } else {
    std::string text =
        what + ": this user may read and write it; opened at " + speed + " bits per second";
    if (config && (!config->IrqSpec.empty() || !config->PortAddress.empty())) {
      text += "; the IRQ and port address of configuration lines 5 and 6 take root to apply";
    }
    report.Ok(text);
  }
}

// The line a DOOR32.SYS hands over: a socket, a terminal, or the door's standard I/O.
void CheckHandedOver(Report& report, int type, long handle, SystemProbe& system) {
  const std::string what =
      "link: DOOR32.SYS type " + std::to_string(type) + ", handle " + std::to_string(handle);
  switch (system.HandedOver(type, handle)) {
    case HandedOverKind::kSocket:
      report.Ok(what + ": the caller's socket on descriptor " + std::to_string(handle) + ", " +
                TelnetWords(system, !system.Variable("SBBSNODE")));
      if (system.StandardIoIsTerminal()) {
        report.Warn(what +
                    ": the door's standard input and output are a terminal as well. A host "
                    "that relays the caller through that terminal and leaves the socket open "
                    "(Magicka's stdio mode, some pseudo-terminal set-ups) makes the caller "
                    "talk to the door twice. The door takes the socket and leaves the terminal "
                    "alone; if the host relays the caller through it, name its DOOR.SYS drop "
                    "file instead, or set CORVREEL_LINE=stdio.");
      }
      // Standard input and output are left alone: the sysop's screen is CORVREEL_CONSOLE's.
      CheckConsoleSetting(report, system, "the caller is on the socket");
      return;
    case HandedOverKind::kTerminal:
      report.Ok(what + ": the caller's serial line on descriptor " + std::to_string(handle) +
                ", as the BBS set it up");
      return;
    case HandedOverKind::kStandardIo:
      break;
  }
  if ((type == 1 || type == 2) && handle > 2) {
    // Outside the BBS the handle is not open: only a check the BBS starts sees its line.
    report.Note(what + ": descriptor " + std::to_string(handle) + " is " +
                system.DescribeDescriptor(handle) + ", not a " +
                (type == 2 ? "connected socket" : "terminal") +
                " here, so a visit would take the caller on standard input and output. Run "
                "the check from the door's own command line to see the line the BBS hands over.");
  } else {
    report.Ok(what + ": the caller on the door's standard input and output, " +
              TelnetWords(system, false));
  }
  CheckConsoleSetting(report, system);
}

// Every name the door reads from its environment.
std::vector<std::string> SettingNames() {
  std::vector<std::string> names = {std::string(kConsole)};
  for (const Setting* setting : settings::kAll) names.emplace_back(setting->name);
  for (int number = 1; number <= settings::kPortCount; ++number) {
    names.push_back(PortSetting("COM" + std::to_string(number)));
  }
  return names;
}

// The edits (a letter added, dropped, changed, or two side by side swapped) from one name to
// the other.
std::size_t Edits(std::string_view from, std::string_view to) {
  std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t changed = from[i - 1] == to[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[from.size()][to.size()];
}

// What a sysop who set `name`, which the door does not read, may have meant, as a sentence's end.
std::string MeantInstead(const std::string& name, const std::vector<std::string>& known) {
  const std::string upper = Upper(name);
  if (upper.starts_with("CORVREEL_COM")) {
    return "the ports are CORVREEL_COM1 to CORVREEL_COM4, and a drop file naming another is "
           "refused.";
  }
  const std::string* nearest = nullptr;
  std::size_t fewest = kFarEdits + 1;
  for (const std::string& each : known) {
    if (const std::size_t edits = Edits(upper, each); edits < fewest) {
      fewest = edits;
      nearest = &each;
    }
  }
  if (nearest == nullptr) return "man 6 corvreel lists the settings.";
  if (fewest == 0) return "the names are in capitals: " + *nearest + ".";
  return "did you mean " + *nearest + "?";
}

// The settings a serial port reads, which a caller on a line handed over or a local visit leaves
// unread; `why` says why they are not read ("the visit is local").
void CheckNotRead(Report& report, const std::optional<ConfigValues>& config, SystemProbe& system,
                  const std::string& why) {
  const std::string serial_only =
      "; only a serial port that DOOR.SYS or DORINFOx.DEF names reads it";
  if (config && !config->IrqSpec.empty()) {
    report.Note("configuration line 5, the IRQ, " + Quoted(config->IrqSpec) + ": not read, for " +
                why + serial_only + " (start-up still refuses one outside 2 to 15)");
  }
  if (config && !config->PortAddress.empty()) {
    const std::string text = "configuration line 6, the port address, " +
                             Quoted(config->PortAddress) + ": not read, for " + why + serial_only;
    if (JudgePort("COM1:", config->PortAddress) == PortFault::kBadAddress) {
      report.Warn(text +
                  ", and would stop the door there. Give four hexadecimal digits such as "
                  "02E8, or leave the line empty.");
    } else {
      report.Note(text);
    }
  }
  for (int number = 1; number <= settings::kPortCount; ++number) {
    const std::string variable = PortSetting("COM" + std::to_string(number));
    if (const auto value = system.Variable(variable); value && !value->empty()) {
      report.Note(variable + "=" + *value + ": not read, for " + why);
    }
  }
}

}  // namespace

void CheckSettings(Report& report, SystemProbe& system) {
  // Names the door does not read, which a sysop meant as its settings: a name mistyped does
  // nothing, with no word from the door.
  const std::vector<std::string> known = SettingNames();
  std::vector<std::string> names = system.VariableNames();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!Upper(name).starts_with(kPrefix) ||
        std::find(known.begin(), known.end(), name) != known.end()) {
      continue;
    }
    report.Warn(name +
                " is no setting of the door, which passes over it: " + MeantInstead(name, known));
  }
  for (const Setting* setting : settings::kAll) {
    const std::optional<std::string> value = system.Variable(setting->name);
    if (!value || value->empty() || SettingChoice(*setting, *value)) continue;
    const std::string words = SettingWords(*setting);
    report.Warn(std::string(setting->name) + " is " + Quoted(*value) + ": the door takes only " +
                words + ", and keeps its default. Give " + words + ".");
  }
  for (int number = 1; number <= settings::kPortCount; ++number) {
    const std::string port = "COM" + std::to_string(number) + ":";
    const std::string variable = PortSetting(port);
    const std::optional<std::string> value = system.Variable(variable);
    if (!value || value->empty() || *value == kStdio) continue;
    if (const std::string fault = NotADevice(*value); !fault.empty()) {
      report.Warn(variable + " is " + Quoted(*value) + ", " + fault +
                  ": the door takes stdio or a serial device such as /dev/ttyS" +
                  std::to_string(number - 1) + ", so a caller on " + port +
                  " could not be reached. Give stdio or the line's device.");
    }
  }
}

namespace {

// The drop file read as start-up reads it, its faults reported; nothing when a visit could not
// take it. `what` names it in the report's lines.
std::optional<DropFileCaller> ReadDropFile(Report& report, const fs::path& dir,
                                           const CommandLine& command, const std::string& drop_file,
                                           const std::string& what, const std::string& reader) {
  if (reader.empty()) {
    report.Fail(what +
                ": the name ends in neither SYS (DOOR.SYS, or DOOR32.SYS for 32.SYS) nor DEF "
                "(DORINFOx.DEF), so no reader runs and a visit ends with error 98 \"COM PORT "
                "IMPROPERLY DEFINED\". Name the file the BBS writes.");
    return std::nullopt;
  }
  if (const std::string there = StandsThere(dir, drop_file); !there.empty()) {
    report.Fail(what + there +
                ", so a visit ends with error 64. Move it away, or name the file the BBS writes.");
    return std::nullopt;
  }
  if (!FindFile(dir, drop_file)) {
    report.Fail(what +
                ": not found. The BBS writes it when it starts the door for a caller: run "
                "the check from the door's command line, or name a drop file with "
                "--dropfile.");
    return std::nullopt;
  }
  DropFileRead read = ReadCaller(dir, drop_file, command.socket_handle);
  if (read.fault) {
    report.Fail(what + " (" + reader + "): " + read.fault->what() + ", so a visit ends with a " +
                "report in Dorerror.dat. Check what the BBS writes.");
    return std::nullopt;
  }
  return std::move(read.caller);
}

// The caller the drop file names, and what would end such a visit at once.
void JudgeCaller(Report& report, const DropFileCaller& caller, const std::string& what,
                 const std::string& reader) {
  const std::string name = SanitiseName(caller.UserName);
  const bool local = caller.CommPort == "LOCAL";
  const bool handed_over = caller.Door32Type >= 0;
  report.Ok(what + " (" + reader + "): caller " + Quoted(name) + ", " +
            (local         ? std::string("a local caller, ")
             : handed_over ? std::string()
                           : "port " + caller.CommPort + ", ") +
            Number(caller.DropMinutes) + " minutes left, " +
            (caller.Graphics == "GR" ? "ANSI" : "no ANSI"));
  if (name.empty()) {
    report.Warn(what + " names no caller: such a visit plays under an empty name.");
  }
  if (caller.Graphics != "GR") {
    report.Warn(what + ": this caller has no ANSI graphics (" + Quoted(caller.Graphics) +
                "), and such a caller is told so and sent back to the BBS.");
  }
  if (caller.DropMinutes <= 0) {
    report.Warn(what + ": this caller has no minutes left, and such a visit ends at once.");
  }
}

}  // namespace

void CheckCaller(Report& report, const fs::path& dir, const CommandLine& command,
                 const std::optional<ConfigValues>& config, SystemProbe& system) {
  if (IsLocalCommand(command.tail)) {
    report.Ok("caller: a local visit (/L): you type the caller's name; no drop file is read");
    CheckNotRead(report, config, system, "the visit is local");
    return;
  }
  const std::string drop_file = config ? config->DropFile : command.drop_file;
  if (drop_file.empty()) {
    report.Note("drop file and link: not checked, for no drop file is named");
    return;
  }
  const std::string reader(ReaderName(KindOfDropFile(drop_file)));
  const std::string what = "drop file " + drop_file;
  const std::optional<DropFileCaller> caller =
      ReadDropFile(report, dir, command, drop_file, what, reader);
  if (!caller) return;
  JudgeCaller(report, *caller, what, reader);

  if (caller->CommPort == "LOCAL") {
    report.Ok(
        "link: the drop file names a local caller (COM0): a local visit on the terminal "
        "the door is started on");
    CheckNotRead(report, config, system, "the visit is local");
    return;
  }
  if (caller->Door32Type >= 0) {
    CheckHandedOver(report, caller->Door32Type, caller->Door32Handle, system);
    CheckNotRead(report, config, system,
                 command.socket_handle ? "the BBS hands the line over (-S)"
                                       : "the BBS hands the line over in DOOR32.SYS");
    return;
  }
  CheckLine(report, config, PortName(caller->CommPort), caller->PortSpeed, system);
}

}  // namespace corvreel::check
