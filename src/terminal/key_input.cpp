#include "terminal/key_input.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "terminal/key_decoder.h"

namespace corvreel {
namespace {

constexpr char kBackspace = '\x08';
constexpr char kEnter = '\r';

}  // namespace

void KeyInput::GetKey(std::string_view echo) {
  WaitForKey(echo, true);
}

void KeyInput::WaitForKey(std::string_view echo, bool drop_type_ahead) {
  s_.LastKeyTime = static_cast<float>(watchdog_.VisitClock());
  if (drop_type_ahead) {
    // Keys typed before the prompt do not answer it: up to four at the keyboard and all the
    // caller sent.
    keys_.Poll();
    for (int dropped = 0; dropped < 4 && !keys_.Empty(); ++dropped) keys_.Take();
    if (screens_.Remote()) {
      line_.DropTypeAhead();
      terminal_.TakeNews();
    }
  }

  double next_watchdog = watchdog_.NextDue();
  std::string key;
  for (;;) {
    keys_.Poll();
    const std::string local = keys_.Take();
    if (local == "|") {
      // The sysop's immediate exit: nothing saved, nothing waited for.
      screens_.SendText("\x1b[0m");
      end_at_once_();
    }
    std::string remote;
    if (screens_.Remote()) {
      // Keys already read come first; the line is read only for more. A caller who sends
      // faster than the game takes keys waits on the line, not in the door's memory.
      remote = caller_.TakeKey(io_.clock.Monotonic());
      if (remote.empty()) {
        const bool received = line_.Receive();
        terminal_.TakeNews();  // a pseudo-terminal's new size comes with no byte
        if (received) remote = caller_.TakeKey(io_.clock.Monotonic());
      }
    }
    key = Upper(local + remote);
    if (!key.empty()) break;
    if (io_.clock.Monotonic() >= next_watchdog) {
      watchdog_.Check();
      next_watchdog = watchdog_.NextDue();
      continue;
    }
    screens_.Write();
    keys_.Poll();
    // Sending the screen takes the sysop's keys in (for the hot keys): one typed the moment the
    // prompt showed is already read, and the keyboard would not wake the wait for it.
    if (!keys_.Empty()) continue;
    // A held ESC becomes the ESC key when nothing follows it in time.
    const double escape = screens_.Remote() ? caller_.Deadline() : -1;
    io_.waiter.WaitForInput(escape >= 0 ? std::min(escape, next_watchdog) : next_watchdog,
                            Watch::kKeyboardAndLink);
    line_.Woke();
  }
  s_.ExitReason = key;
  // A cursor or function key shows nothing: echoed, its sequence would act on the screen.
  if (echo == "Y" && !IsSilentKey(key)) screens_.SendText(key);
}

std::string KeyInput::InputField(int length, float column, float row) {
  std::string result;
  int accepted = 0;
  bool typing = false;       // the entry has begun: type-ahead was dropped once, at its start
  bool field_clear = false;  // the field shows blanks and the cursor stands at its start
  screens_.GotoXY(column, row);
  auto clear_field = [&](std::string_view shown) {
    screens_.GotoXY(column, row);
    screens_.SendText(std::string(static_cast<std::size_t>(length), ' '));
    screens_.GotoXY(column, row);
    screens_.SendText(shown);
  };
  while (accepted < length) {
    WaitForKey("Y", !typing);
    typing = true;
    std::string key = s_.ExitReason;
    const bool silent = IsSilentKey(key);
    // The empty field is cleared and shows the key at its start. Once it is clear, the key's
    // echo already stands there: a caller who sends refused keys without end costs a few bytes
    // each, not a field.
    if (result.empty() && !field_clear) clear_field(silent ? "" : key);
    if (key == std::string(1, kBackspace)) {
      key.clear();
      result.clear();
      accepted = 0;
      clear_field("");
    }
    field_clear = false;
    if (key == std::string(1, kEnter)) return result;
    if (key == " " || (key > "/" && key < "[")) {
      result += key;
      ++accepted;
    } else {
      // Takes back the refused key's echo and leaves the cursor where the key was; a silent key
      // showed nothing. After Backspace (the key emptied) the cursor already stands at the
      // field's start, and the blank goes just before it.
      if (!silent) screens_.SendText(key.empty() ? "\x08 " : "\x08 \x08");
      field_clear = result.empty();
    }
  }
  return result;
}

}  // namespace corvreel
