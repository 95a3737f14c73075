// The caller's side of the game directory check: the drop file, read by the door's own
// readers into a state record of its own, and the line the visit would open, looked at but
// never opened (opening a serial line moves its modem lines).
#include <vector>

#include "core/check_report.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "records/sanitise.h"
#include "terminal/door.h"
#include "handover/drop_file.h"
#include "terminal/text.h"

namespace corvreel::check {
namespace {

namespace fs = std::filesystem;

// The device name PortDevice gives when a port's caller is on the door's standard input and
// output.
constexpr std::string_view kStdio = "stdio";

// A machine where nothing happens: the drop-file readers fill a door's state, and a door needs
// a machine. Nothing here is shown, waited for or played.
class StillMachine : public Clock, public Waiter, public Keyboard, public Console, public Speaker {
 public:
  double Monotonic() override { return 0; }
  double TimeOfDay() override { return 0; }
  // Every clock, keyboard and console call gives fixed values or does nothing, so reading a drop
  // file shows nothing and never waits.
  std::string DateText() override { return "01-01-2000"; }
  std::string TimeText() override { return "00:00:00"; }
  void SleepUntil(double) override {}
  void WaitForInput(double, Watch) override {}
  std::string ReadKeys() override { return {}; }
  std::string ReadLine() override { return {}; }
  void Write(std::string_view) override {}
  void Play(const std::vector<Note>&) override {}
  void Beep() override {}
};

// The reader the drop file's name chooses, as a visit chooses it.
std::string ReaderName(std::string_view drop_file) {
  // "32.SYS" is tried before "SYS", because DOOR32.SYS ends in SYS too. Example: "door32.sys" is
  // upper-cased to "DOOR32.SYS" and gets that reader; "DORINFO1.DEF" gets DORINFOx.DEF.
  const std::string upper = Upper(drop_file);
  if (upper.ends_with("32.SYS")) return "DOOR32.SYS";
  if (upper.ends_with("SYS")) return "DOOR.SYS";
  if (upper.ends_with("DEF")) return "DORINFOx.DEF";
  // An empty name means no reader matches, and CheckCaller reports a failure.
  return {};
}

// The environment name of a port: "CORVREEL_COM2" for "COM2:".
std::string PortVariable(std::string_view port) {
  // A port with no colon is taken whole, since find gives npos. Example: "COM2" also gives
  // "CORVREEL_COM2".
  return "CORVREEL_" + std::string(port.substr(0, port.find(':')));
}

// The settings that take one of a few words, and the words. The door keeps its default for any
// other value, without a word: the check says so.
struct ChoiceSetting {
  std::string_view name;
  std::vector<std::string_view> words;  // as the door takes them (letter case as noted)
  // When any_case is set, the value is upper-cased before it is compared with the words.
  bool any_case;
  // The words shown to the sysop in the warning, twice.
  std::string_view give;
};
const ChoiceSetting kChoiceSettings[] = {
    {"CORVREEL_TELNET", {"ON", "OFF"}, true, "on or off"},
    {"CORVREEL_CALLER_CHARSET", {"CP437", "UTF8", "UTF-8", "AUTO"}, true, "cp437, utf8 or auto"},
    {"CORVREEL_MUSIC",
     {"CLASSIC", "BANSI", "CTERM", "OFF", "AUTO"},
     true,
     "classic, bansi, cterm, off or auto"},
};

void CheckChoiceSettings(Report& report, SystemProbe& system) {
  for (const ChoiceSetting& setting : kChoiceSettings) {
    const std::optional<std::string> value = system.Variable(std::string(setting.name));
    // Only an unset variable is skipped. One set but empty matches no word, so it warns.
    if (!value) continue;
    const std::string compared = setting.any_case ? Upper(*value) : *value;
    bool known = false;
    for (std::string_view word : setting.words) known = known || compared == word;
    if (known) continue;
    report.Warn(std::string(setting.name) + " is " + Quoted(*value) + ": the door takes only " +
                std::string(setting.give) + ", and keeps its default. Give " +
                std::string(setting.give) + ".");
  }
}

// Whether the door speaks telnet on a line, and what decided it.
std::string TelnetWords(SystemProbe& system, bool by_default) {
  const std::optional<std::string> telnet = system.Variable("CORVREEL_TELNET");
  // Only ON or OFF, in any case, counts as chosen; any other value leaves the door's default, as
  // the choice-setting warning says.
  const bool chosen = telnet && (Upper(*telnet) == "ON" || Upper(*telnet) == "OFF");
  return std::string(system.TelnetWanted(by_default) ? "telnet on" : "telnet off") +
         (chosen ? " (CORVREEL_TELNET)" : " (the default)");
}

// Where the sysop's screen goes while the caller has standard I/O.
void CheckConsoleSetting(Report& report, SystemProbe& system) {
  const std::optional<std::string> console = system.Variable("CORVREEL_CONSOLE");
  // An unset or empty setting is only a note, not a warning.
  if (!console || console->empty()) {
    report.Note(
        "CORVREEL_CONSOLE unset: your local screen goes nowhere while the caller has "
        "standard I/O");
    return;
  }
  const fs::path path(*console);
  std::error_code error;
  const bool there = fs::exists(path, error);
  // A bare file name has no parent, so the current folder is checked in its place.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // A console file that exists must be readable and writable itself; one still to be made needs
  // its folder readable and writable.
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
  // Only the length is tested here. A configured port address that is not four characters fails
  // before the port is looked at.
  if (config && !config->PortAddress.empty() && config->PortAddress.size() != 4) {
    report.Fail("link: configuration line 6, the port address, is " + Quoted(config->PortAddress) +
                ": the door stops with \"Incorrectly specified NON-STANDARD Port Address\". Give "
                "four hexadecimal digits such as 02E8, or leave the line empty.");
    return;
  }
  // The port comes with its colon, so "COM2:" has 5 characters. ":" alone is an empty port line,
  // and "COM10:" has 6.
  if (port.size() != 5) {
    const std::string wrong = port == ":" ? std::string("port line is empty")
                                          : "port " + Quoted(port) + " is not COM1 to COM4";
    report.Fail("link: the drop file's " + wrong +
                ": a visit ends with error 98 \"COM PORT IMPROPERLY DEFINED\". Set the BBS to "
                "write COM1 to COM4 (COM0 for a local caller).");
    return;
  }
  const std::string device = system.PortDevice(port);
  // PortDevice gives an empty name when it maps no device to this five-character port.
  if (device.empty()) {
    report.Fail("link: the drop file's port " + Quoted(port) +
                " is not COM1 to COM4: a visit ends with error 64 \"BAD FILE NAME\". Set the "
                "BBS to write COM1 to COM4 (COM0 for a local caller).");
    return;
  }
  const std::string variable = PortVariable(port);
  const std::optional<std::string> setting = system.Variable(variable);
  // The source reads as the variable's value, or as "unset" when it is absent or empty.
  const std::string source =
      setting && !setting->empty() ? variable + "=" + *setting : variable + " unset";
  // A caller on standard I/O defaults to telnet off. The console setting is checked too, as the
  // sysop's screen then needs somewhere else to go.
  if (device == kStdio) {
    report.Ok("link: " + port + " is the caller on the door's standard input and output (" +
              source + "), " + TelnetWords(system, false));
    CheckConsoleSetting(report, system);
    return;
  }
  const std::string what = "link: " + port + " is " + device + " (" + source + ")";
  std::error_code error;
  // With an error_code, status does not throw; a missing device gives a status that fs::exists
  // rejects.
  const fs::file_status status = fs::status(device, error);
  if (!fs::exists(status)) {
    report.Fail(what + ", which does not exist. Set " + variable +
                " to the line's device, or to stdio when the BBS gives the door the caller on "
                "its standard input and output.");
  } else if (!fs::is_character_file(status)) {
    report.Fail(what + ", which is not a serial device. Set " + variable +
                " to the line's device (such as /dev/ttyUSB0), or to stdio.");
  } else if (const int refused = AccessError(device, Access::kReadWrite)) {
    report.Fail(what + ": this user may not read and write it (" + Reason(refused) +
                "). Add the BBS's user to the device's group (dialout on Debian).");
  } else {
    std::string text =
        what + ": this user may read and write it; opened at " + speed + " bits per second";
    // The note is added when either the IRQ line or the port address line of the configuration is
    // set.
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
  // HandedOver decides what the DOOR32.SYS handle is. The socket and terminal cases return here;
  // standard I/O falls through.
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
      return;
    case HandedOverKind::kTerminal:
      report.Ok(what + ": the caller's serial line on descriptor " + std::to_string(handle) +
                ", as the BBS set it up");
      return;
    case HandedOverKind::kStandardIo:
      break;
  }
  // Only types 1 and 2 with a handle past the three standard descriptors get this note. Example:
  // type 2 with handle 5 not connected is described and noted; type 0, or handle 0 to 2, is taken
  // as the caller on standard I/O.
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
  // The console setting is checked after both standard-I/O branches.
  CheckConsoleSetting(report, system);
}

}  // namespace

void CheckCaller(Report& report, const fs::path& dir, const CommandLine& command,
                 const std::optional<ConfigValues>& config, const std::string& drop_file,
                 SystemProbe& system) {
  // The choice settings are checked first, so they are reported even for a local visit or when no
  // drop file is named.
  CheckChoiceSettings(report, system);
  // With /L in the command tail, no drop file is read and no line is checked.
  if (IsLocalCommand(command.tail)) {
    report.Ok("caller: a local visit (/L): you type the caller's name; no drop file is read");
    return;
  }
  if (drop_file.empty()) {
    report.Note("drop file and link: not checked, for no drop file is named");
    return;
  }
  const std::string reader = ReaderName(drop_file);
  const std::string what = "drop file " + drop_file;
  if (reader.empty()) {
    report.Fail(what +
                ": the name ends in neither SYS (DOOR.SYS, or DOOR32.SYS for 32.SYS) nor DEF "
                "(DORINFOx.DEF), so no "
                "reader runs and a visit ends with error 98 \"COM PORT IMPROPERLY "
                "DEFINED\". Name the file the BBS writes.");
    return;
  }
  // FindFile looks for the drop file under dir. When it is not found, the readers are never run.
  if (!FindFile(dir, drop_file)) {
    report.Fail(what +
                ": not found. The BBS writes it when it starts the door for a caller: run "
                "the check from the door's command line, or name a drop file with "
                "--dropfile.");
    return;
  }

  StillMachine still;
  SessionState state;
  // One StillMachine fills all five roles of the door's Platform, so the readers fill `state` as
  // on a visit with nothing shown.
  Door door(state, Platform{still, still, still, still, still, nullptr}, dir);
  // The drop file and the time limit are set before IdentifyCaller runs, the same ones a visit
  // would use; with no configuration the limit is 0.
  state.DropFile = drop_file;
  state.MinutesAllowed = config ? config->MinutesAllowed : 0;
  try {
    IdentifyCaller(door, command.tail, command.socket_handle);
  } catch (const Failure& failure) {
    report.Fail(what + " (" + reader + "): " + failure.what() + ", so a visit ends with a " +
                "report in Dorerror.dat. Check what the BBS writes.");
    return;
  }
  const std::string name = SanitiseName(state.UserName);
  // CommPort "LOCAL" marks a local caller. A Door32Type of 0 or more marks a DOOR32.SYS handover,
  // whose line leaves the port out.
  const bool local = state.CommPort == "LOCAL";
  const bool handed_over = state.Door32Type >= 0;
  std::string text = what + " (" + reader + "): caller " + Quoted(name) + ", " +
                     (local         ? std::string("a local caller, ")
                      : handed_over ? std::string()
                                    : "port " + state.CommPort + ", ") +
                     Number(state.DropMinutes) + " minutes left, " +
                     (state.Graphics == "GR" ? "ANSI" : "no ANSI");
  report.Ok(text);
  if (name.empty()) {
    report.Warn(what + " names no caller: such a visit plays under an empty name.");
  }
  if (state.Graphics != "GR") {
    report.Warn(what + ": this caller has no ANSI graphics (" + Quoted(state.Graphics) +
                "), and such a caller is told so and sent back to the BBS.");
  }
  // Zero or fewer minutes left gives a warning.
  if (state.DropMinutes <= 0) {
    report.Warn(what + ": this caller has no minutes left, and such a visit ends at once.");
  }

  // A local caller stops here, before any line or handover is checked.
  if (local) {
    report.Ok(
        "link: the drop file names a local caller (COM0): a local visit on the terminal "
        "the door is started on");
    return;
  }
  if (state.Door32Type >= 0) {
    CheckHandedOver(report, state.Door32Type, state.Door32Handle, system);
    return;
  }
  std::string port = state.CommPort;
  // A colon is added when missing, so "COM1" becomes "COM1:" for CheckLine's five-character test,
  // and an empty port becomes ":".
  if (!port.ends_with(':')) port += ':';
  CheckLine(report, config, port, state.PortSpeed, system);
}

}  // namespace corvreel::check
