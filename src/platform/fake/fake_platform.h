// Fakes of the platform for tests and benchmarks: a clock that moves only when the program
// sleeps or waits, scripted keys on both sources, and screens that record every byte.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/processes.h"

namespace corvreel::fake {

class FakeClock : public Clock {
 public:
  // Starts at 10:00:00 on 12-10-1994 unless told otherwise.
  explicit FakeClock(double time_of_day = 36000.0, std::string date = "12-10-1994")
      : start_of_day_(time_of_day), date_(std::move(date)) {}

  double Monotonic() override { return now_; }
  double TimeOfDay() override;
  std::string DateText() override { return date_; }
  std::string TimeText() override;
  void SleepUntil(double monotonic) override;
  // The fake's local time is UTC: the date and the time of day since the epoch.
  std::int64_t WallSeconds() override;
  std::string WallText(std::int64_t wall_seconds) override;

  void Advance(double seconds) { now_ += seconds; }
  void SetDate(std::string date) { date_ = std::move(date); }
  void SetTimeOfDay(double seconds);
  int sleeps = 0;  // SleepUntil calls that moved the clock

 private:
  double now_ = 0.0;
  double start_of_day_;
  std::string date_;
};

// A replayable generator: the 32-bit one the casino began with, S <- S x 134775813 + 1 (mod
// 2^32), its fraction the top 31 bits of S times 2^-31, seeded at every new round with the bits
// of the time of day as a single-precision number of seconds, counted in whole clock ticks. Two
// runs from the same clock draw the same reels, so screens can be compared byte for byte.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(Clock& clock) : clock_(clock) {}
  void NewRound() override;
  double NextFraction() override;
  std::uint32_t state = 0;  // S; a test may set it to choose the draws that follow

 private:
  Clock& clock_;
};

// A machine's processes as a test sets them: this process's number, the numbers that run, the
// user and group.
class FakeProcesses : public Processes {
 public:
  long OwnId() override { return own_id; }
  bool Running(long id) override { return running.count(id) > 0; }
  unsigned UserId() override { return user; }
  unsigned GroupId() override { return group; }
  long own_id = 4242;
  std::set<long> running = {4242};
  unsigned user = 1000;
  unsigned group = 1000;
};

class FakeKeyboard : public Keyboard {
 public:
  std::string ReadKeys() override { return std::exchange(waiting, {}); }
  std::string ReadLine() override;
  std::string waiting;            // keys pressed and not yet read
  std::deque<std::string> lines;  // answers to ReadLine
};

class FakeLink : public Link {
 public:
  // How the line tells of the caller's hang-up: at once, as a socket or a terminal does; as a
  // modem once did, each write failing after its wait for the modem's lines (a time-out, or a
  // device error) with the carrier down; or as the door's serial line does now, the carrier
  // dropping as the write goes through, found by the next wait (the line looks at the carrier
  // each second) or write.
  enum class HangUp { kGone, kModemTimeOut, kModemDeviceError, kCarrierDrops };

  void Write(std::string_view bytes) override;
  std::size_t Waiting() override { return waiting.size(); }
  std::string Read(std::size_t n) override;
  bool Carrier() override { return carrier; }
  void Close() override { closed = true; }
  bool SpeaksTelnet() override { return telnet; }
  std::string Name() override { return name; }
  std::optional<WindowSize> TakeWindowSize() override {
    return std::exchange(window, std::nullopt);
  }

  std::string sent;  // every byte the caller received
  int writes = 0;    // Write calls, one per system call on a real line
  std::size_t largest_write = 0;
  std::string waiting;  // bytes the caller typed, not yet read
  bool carrier = true;
  bool closed = false;
  bool fail_writes = false;  // the line is dead: writes throw a device failure
  int hang_up_after = -1;    // writes that go through before the caller hangs up; -1 never
  std::string hang_up_at;    // or the caller hangs up at the write that would send this text
  int hang_up_on = 1;        // the how-manieth write sending that text
  HangUp hangs_up_as = HangUp::kGone;
  bool hung_up = false;  // the caller has hung up (at hang_up_at, or told): every write fails
  // Throws the carrier-lost hang-up once the carrier has dropped (kCarrierDrops).
  void ThrowIfCarrierLost() const;
  bool telnet = false;  // the door speaks telnet on this line
  std::string name = "FAKE";
  std::optional<WindowSize>
      window;  // a size the line's terminal tells next, as a pseudo-terminal does
};

class FakeConsole : public Console {
 public:
  void Write(std::string_view cp437) override {
    shown.append(cp437);
    ++writes;
  }
  std::string shown;
  int writes = 0;
};

class FakeSpeaker : public Speaker {
 public:
  void Play(const std::vector<Note>& notes) override {
    played.insert(played.end(), notes.begin(), notes.end());
    ++tunes;
  }
  void Beep() override { ++beeps; }
  std::vector<Note> played;
  int tunes = 0;
  int beeps = 0;
};

// Scripted keys. Each key arrives a given delay after the program starts waiting for one, so
// type-ahead that the game discards never eats a scripted key. When nothing is scripted a wait
// runs to its deadline, so a silent caller times out as a real one would.
class FakeWaiter : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeKeyboard& keyboard, FakeLink& link)
      : clock_(clock), keyboard_(keyboard), link_(link) {}

  void WaitForInput(double deadline, Watch watch) override;
  void CheckLine() override { link_.ThrowIfCarrierLost(); }

  // A key from the sysop's keyboard, `delay` seconds into the key wait that takes it. With
  // during_pause it may also arrive while the program pauses (a hot key in a spin).
  void Local(std::string keys, double delay = 0.0, bool during_pause = false);
  // A key typed by the caller.
  void Remote(std::string keys, double delay = 0.0);
  // Each byte of the text as one caller key, each in its own key wait.
  void RemoteKeys(std::string_view text);
  bool Done() const { return script_.empty(); }
  int waits = 0;

 private:
  struct Entry {
    bool local;
    std::string keys;
    double delay;
    bool during_pause;
  };
  FakeClock& clock_;
  FakeKeyboard& keyboard_;
  FakeLink& link_;
  std::deque<Entry> script_;
};

// A whole fake machine, ready to hand to the game as a Platform.
struct FakeMachine {
  FakeClock clock;
  SeededRandom random{clock};
  FakeKeyboard keyboard;
  FakeLink link;
  FakeConsole console;
  FakeSpeaker speaker;
  FakeWaiter input{clock, keyboard, link};

  Platform Local() { return Platform{clock, random, input, keyboard, console, speaker, nullptr}; }
  Platform Remote() { return Platform{clock, random, input, keyboard, console, speaker, &link}; }
};

}  // namespace corvreel::fake
