// The sysop's keyboard as the game sees it: keys from the platform keyboard, with the hot keys
// F2 and F3 taken out and handed to their actions the moment they are read. This is the one
// place where hot keys are recognised; nothing that arrives on the caller's line is one.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace corvreel {

class LocalKeys {
 public:
  explicit LocalKeys(Keyboard& keyboard) : keyboard_(keyboard) {}

  // Actions of the hot keys; F2 normally does not return.
  std::function<void()> on_f2;
  std::function<void()> on_f3;

  // Reads every key waiting at the keyboard, runs the hot keys among them and keeps the rest.
  void Poll();
  // The oldest kept keystroke (one byte, or byte 0 and a scan code), or empty.
  std::string Take();
  bool Empty() const { return kept_.empty(); }

 private:
  Keyboard& keyboard_;
  std::string kept_;
};

}  // namespace corvreel
