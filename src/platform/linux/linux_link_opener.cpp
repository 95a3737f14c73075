#include "platform/linux/linux_link_opener.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/linux/descriptor_link.h"
#include "platform/linux/serial_link.h"
#include "platform/settings.h"
#include "platform/standard_error.h"

namespace corvreel::linux_platform {
namespace {

constexpr std::string_view kPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:"};

// A terminal still in its default cooked mode (echo, line buffering or output translation).
bool IsCookedTerminal(int fd) {
  termios mode{};
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return false;
  return (mode.c_lflag & (ICANON | ECHO)) != 0 || (mode.c_oflag & OPOST) != 0;
}

}  // namespace

std::string PortDevice(std::string_view port) {
  for (std::size_t number = 0; number < std::size(kPorts); ++number) {
    if (port != kPorts[number]) continue;
    const std::string variable = settings::PortSetting(port);
    if (const char* device = std::getenv(variable.c_str()); device != nullptr && *device) {
      return device;
    }
    return "/dev/ttyS" + std::to_string(number);
  }
  return {};
}

bool StandardIoForced() {
  const char* line = std::getenv(settings::kLine.name.data());
  return line != nullptr && SettingChoice(settings::kLine, line).has_value();
}

HandedOverLine ClassifyHandedOver(int type, long handle) {
  // The sysop says the caller is on standard I/O whatever the drop file's handle is (a host
  // that relays the caller through a terminal and leaves the socket open in the door).
  if (StandardIoForced()) return HandedOverLine::kStandardIo;
  // Descriptors 0 to 2 are standard input and output whatever they are.
  if (handle <= STDERR_FILENO || handle > INT_MAX) return HandedOverLine::kStandardIo;
  const int fd = static_cast<int>(handle);
  if (type == 2 && IsSocket(fd)) return HandedOverLine::kSocket;
  if (type == 1 && isatty(fd)) return HandedOverLine::kTerminal;
  return HandedOverLine::kStandardIo;
}

bool TelnetWanted(bool by_default) {
  const char* choice = std::getenv(settings::kTelnet.name.data());
  const auto word = choice != nullptr ? SettingChoice(settings::kTelnet, choice) : std::nullopt;
  return word ? *word == 0 : by_default;  // "on" is the first word
}

LinuxLinkOpener::LinuxLinkOpener(Clock& clock, LinuxWaiter& waiter, LinuxKeyboard& keyboard,
                                 LinuxConsole& console, int in_fd, int out_fd)
    : clock_(clock),
      waiter_(waiter),
      keyboard_(keyboard),
      console_(console),
      in_fd_(in_fd),
      out_fd_(out_fd) {}

LinuxLinkOpener::~LinuxLinkOpener() {
  waiter_.set_line(nullptr);
  link_.reset();
  if (console_moved_) console_.set_fd(-1);
  raw_console_.reset();  // the sysop's terminal given back before it is closed
  if (console_fd_ >= 0) close(console_fd_);
}

Link& LinuxLinkOpener::Open(const LinkRequest& request, std::vector<std::string>& notes) {
  if (request.handed_over_type >= 0) return OpenHandedOver(request, notes);
  const std::string device = PortDevice(request.port);
  if (device.empty()) {
    throw Failure(code::kBadFileNameOnly, request.port,
                  request.port + " is not a port this door knows (COM1: to COM4:)");
  }
  if (device == kStdioDevice) return OpenStdio();

  auto serial = std::make_unique<SerialLink>(device, request.speed, clock_, notes);
  if (auto refused = serial->ApplyPortSettings(request.base_address, request.irq)) {
    notes.push_back("NON-STANDARD Port settings not applied: " + *refused + ".");
  }
  waiter_.set_line(serial.get());
  link_ = std::move(serial);
  return *link_;
}

void LinuxLinkOpener::MoveSysopOffStandardIo() {
  if (console_moved_) return;
  // Standard input and output are the caller's, or may be: the sysop's screen moves away, and
  // standard input is never the sysop's keyboard. A terminal that CORVREEL_CONSOLE names is the
  // sysop's screen and keyboard; a file there is a log of the screen.
  console_moved_ = true;
  int keyboard = -1;
  const char* console_name = std::getenv("CORVREEL_CONSOLE");
  if (console_name != nullptr && *console_name) {
    const int terminal = open(console_name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal >= 0 && isatty(terminal)) {
      console_fd_ = terminal;
      keyboard = terminal;
      raw_console_.emplace(terminal);
    } else {
      if (terminal >= 0) close(terminal);
      console_fd_ =
          open(console_name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, kNewFileMode);
    }
  }
  console_.set_fd(console_fd_);
  keyboard_.set_fd(keyboard);
  waiter_.set_keyboard_fd(keyboard);
}

Link& LinuxLinkOpener::OpenStdio() {
  MoveSysopOffStandardIo();

  // A BBS runs the door on a pseudo-terminal in cooked mode; the caller's bytes must pass
  // unchanged both ways. Terminals already raw are left alone, so each is given back once.
  if (IsCookedTerminal(in_fd_)) raw_in_.emplace(in_fd_);
  if (IsCookedTerminal(out_fd_)) raw_out_.emplace(out_fd_);
  auto line = std::make_unique<DescriptorLink>(in_fd_, out_fd_, "STDIO", TelnetWanted(false));
  waiter_.set_line(line.get());
  link_ = std::move(line);
  return *link_;
}

Link& LinuxLinkOpener::OpenHandedOver(const LinkRequest& request, std::vector<std::string>& notes) {
  const int fd = static_cast<int>(request.handle);
  switch (ClassifyHandedOver(request.handed_over_type, request.handle)) {
    case HandedOverLine::kSocket:
      // The caller is on the socket: standard input is never the sysop's keyboard, whatever
      // it is (a host may relay the same caller through it).
      MoveSysopOffStandardIo();
      if (isatty(in_fd_) || isatty(out_fd_)) {
        const std::string choice =
            "The caller is on the socket DOOR32.SYS names (descriptor " + std::to_string(fd) +
            "); standard input and output, a terminal, are left alone. Set CORVREEL_LINE=stdio "
            "if the BBS relays the caller through that terminal.";
        notes.push_back(choice);
        TellStandardError("corvreel: " + choice + "\n");
      }
      // Synchronet hands a door a socket it has already taken telnet out of.
      {
        auto socket = std::make_unique<DescriptorLink>(
            fd, fd, "SOCKET", TelnetWanted(std::getenv("SBBSNODE") == nullptr));
        waiter_.set_line(socket.get());
        link_ = std::move(socket);
      }
      return *link_;
    case HandedOverLine::kTerminal: {
      // The BBS has set the line up: it keeps the speed it runs at.
      const unsigned running = SerialSpeed(fd);
      auto serial =
          std::make_unique<SerialLink>("/proc/self/fd/" + std::to_string(fd),
                                       running > 0 ? running : request.speed, clock_, notes);
      waiter_.set_line(serial.get());
      link_ = std::move(serial);
      return *link_;
    }
    case HandedOverLine::kStandardIo:
      if ((request.handed_over_type == 1 || request.handed_over_type == 2) && fd > STDERR_FILENO &&
          !StandardIoForced()) {
        const std::string what = request.handed_over_type == 2 ? "connected socket" : "terminal";
        TellStandardError("corvreel: DOOR32.SYS names descriptor " + std::to_string(fd) +
                          ", which is " + DescribeDescriptor(fd) + ", not a " + what +
                          ": the caller is taken on standard input and output.\n");
      }
      break;
  }
  return OpenStdio();
}

}  // namespace corvreel::linux_platform
