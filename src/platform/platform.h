// The services the door needs from the machine it runs on: a clock, the sysop's keyboard and
// screen, the caller's line, a speaker, and a way to sleep until a key arrives. The program
// links the Linux implementations (platform/linux), the tests link the fakes (platform/fake).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvreel {

// The PC clock ticks 1193180 / 65536 times a second, about 18.2065.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds from an arbitrary start; never goes back, not even at midnight.
  virtual double Monotonic() = 0;
  // Seconds since local midnight, with fractions.
  virtual double TimeOfDay() = 0;
  // Today as "MM-DD-YYYY".
  virtual std::string DateText() = 0;
  // Now as "HH:MM:SS", 24-hour clock.
  virtual std::string TimeText() = 0;
  // Blocks until Monotonic() reaches the given value.
  virtual void SleepUntil(double monotonic) = 0;
  // Now in whole seconds since 1970-01-01 00:00 UTC, the scale files are dated on.
  virtual std::int64_t WallSeconds() = 0;
  // A moment on that scale as "MM-DD-YYYY HH:MM:SS", local time, 24-hour clock.
  virtual std::string WallText(std::int64_t wall_seconds) = 0;

  // Whole clock ticks since midnight, as the PC counts them.
  long TicksSinceMidnight() { return static_cast<long>(TimeOfDay() * kTicksPerSecond); }
};

// Where the casino's chance comes from: fractions 0 <= f < 1, each a whole number of 2^-31, that
// neither the clock nor the draws before them reveal. The program draws from the system's
// generator; the tests from a seeded one that replays the same reels.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A new round of chance begins: a machine is shown, or a play attempt is over. The system's
  // generator needs nothing here; a replayable one takes its seed (the fake's, from the clock).
  virtual void NewRound() {}
  virtual double NextFraction() = 0;
};

// The sysop's keyboard. Keys come as the PC gives them: one byte for a plain key, byte 0 and a
// scan code for an extended key (F2 is 0,60; F3 is 0,61).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Every key waiting now, oldest first; empty when none. Never blocks.
  virtual std::string ReadKeys() = 0;
  // One line typed by the sysop, without its line end (the local-mode name prompt).
  virtual std::string ReadLine() = 0;
};

// A terminal's window in columns and rows (0 where it is not known).
struct WindowSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const WindowSize&) const = default;
};

// The bits of the modem status byte, as the PC's UART shows it.
namespace modem {
inline constexpr int kCarrierDetect = 0x80;
inline constexpr int kRing = 0x40;
inline constexpr int kDataSetReady = 0x20;
inline constexpr int kClearToSend = 0x10;
}  // namespace modem

// The caller's line. Writes that fail throw a Failure (lost carrier, device error) whose
// `bytes_taken` says how much of the write the line took before it failed.
class Link {
 public:
  virtual ~Link() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Number of received bytes waiting to be read.
  virtual std::size_t Waiting() = 0;
  // Up to n of the bytes that have arrived; empty when none has. Never blocks.
  virtual std::string Read(std::size_t n) = 0;
  // The longest a whole write may take from now on (seconds, 0 for no limit beyond the line's
  // own stall wait): the door's last moment, so that a caller who reads too slowly cannot hold
  // the node past the visit's end.
  virtual void LimitWrites(double seconds) { static_cast<void>(seconds); }
  // True while the caller is connected.
  virtual bool Carrier() = 0;
  // The modem status byte (carrier detect, data set ready, clear to send, ring). A line without
  // modem lines shows the first three while it is connected.
  virtual int ModemStatus() {
    const int ready = modem::kDataSetReady | modem::kClearToSend;
    return Carrier() ? ready | modem::kCarrierDetect : ready;
  }
  // Closes the line and leaves the caller connected, for the BBS to take back.
  virtual void Close() = 0;
  // True when the door itself speaks telnet on this line: the BBS handed over a raw telnet
  // connection, or a front end passes the client's bytes through untouched.
  virtual bool SpeaksTelnet() { return false; }
  // What the sysop's status line and the error log call a line the BBS handed over.
  virtual std::string Name() { return "LINE"; }
  // The caller's window as the line's own terminal knows it (a pseudo-terminal the BBS sized to
  // the caller): its size at the first call, then once after each change; empty when there is
  // nothing new, or the line keeps no size.
  virtual std::optional<WindowSize> TakeWindowSize() { return std::nullopt; }
};

// The sysop's screen: a terminal that interprets ANSI and shows code page 437 bytes.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view cp437) = 0;
  // True when the screen may have a sysop watching it (a terminal); false for none or a log.
  virtual bool Watched() { return true; }
};

// One tone for the speaker; hz 0 is a rest.
struct Note {
  double hz;
  double seconds;
};

// The local speaker. Where none is available these do nothing.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Plays the notes one after another and returns at once; a new call cuts the old one short.
  virtual void Play(const std::vector<Note>& notes) = 0;
  // The short beep of a failure.
  virtual void Beep() = 0;
};

// Which key sources a wait watches: a key wait watches both; a pause watches only the sysop's
// keyboard (for the hot keys), so that the caller's type-ahead does not wake it.
enum class Watch { kKeyboard, kKeyboardAndLink };

// Sleeps until a watched key source has something to read or the deadline (on the clock's
// monotonic scale) has passed, whichever comes first.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void WaitForInput(double deadline, Watch watch) = 0;
  // Ends the visit at once when the caller's line has closed, without waiting: a pause too short
  // to wait in still notices a hang-up within its frame.
  virtual void CheckLine() {}
};

// Everything the game talks to, handed in by main or by a test.
struct Platform {
  Clock& clock;
  RandomSource& random;
  Waiter& waiter;
  Keyboard& keyboard;
  Console& console;
  Speaker& speaker;
  Link* link = nullptr;  // the caller's line; none in a local visit
};

}  // namespace corvreel
