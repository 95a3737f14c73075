#include "terminal/screens.h"

#include <utility>

#include "terminal/text.h"

namespace corvreel {

Screens::Screens(SessionState& s, Platform& io, CallerInput& caller,
                 std::function<double()> write_limit)
    : s_(s), io_(io), caller_(caller), write_limit_(std::move(write_limit)) {}

void Screens::Gathered() {
  if (to_caller_.size() >= kMostGatheredBytes || to_console_.size() >= kMostGatheredBytes) {
    Write();
  }
}

void Screens::SendText(std::string_view text) {
  if (Remote()) {
    to_caller_.append(text);
    KeepOnScreen(text);
  }
  to_console_.append(text);
  Gathered();
}

void Screens::GotoXY(float column, float row) {
  constexpr std::string_view kCsi = "\x1b[";
  if (s_.CSI != kCsi) s_.CSI = kCsi;
  std::string move(kCsi);
  move += PlainNumber(row);
  move += ';';
  move += PlainNumber(column);
  move += 'H';
  SendText(move);
}

void Screens::ToCaller(std::string_view bytes) {
  if (Remote()) {
    to_caller_.append(bytes);
    KeepOnScreen(bytes);
  }
  Gathered();
}

void Screens::Aside(std::string_view bytes) {
  if (Remote()) to_caller_.append(bytes);
  Gathered();
}

void Screens::ToConsole(std::string_view bytes) {
  to_console_.append(bytes);
  Gathered();
}

void Screens::LocalLine(std::string_view text) {
  to_console_.append(text);
  to_console_.append("\r\n");
  Gathered();
}

void Screens::ClearBoth() {
  to_console_ += "\x1b[2J\r\n";
  ToCaller("\x1b[2J\r");
}

void Screens::Ask(std::string_view question) {
  Write();
  const bool utf8 = std::exchange(utf8_, false);
  to_caller_.append(question);
  Write();
  utf8_ = utf8;
}

void Screens::WrapLines(bool on) {
  if (on == wraps_) return;
  wraps_ = on;
  Aside(on ? "\x1b[?7h" : "\x1b[?7l");
}

void Screens::WriteWithin(double seconds) {
  limit_now_ = seconds;
  try {
    Write();
  } catch (...) {
    limit_now_ = -1;
    throw;
  }
  limit_now_ = -1;
}

void Screens::KeepOnScreen(std::string_view bytes) {
  // A piece that clears the screen begins it anew, with the colours the piece sets first.
  if (bytes.find("\x1b[2J") != std::string_view::npos) {
    screen_.clear();
    screen_whole_ = true;
    ++clearings_;
  }
  if (!screen_whole_) return;
  screen_.append(bytes);
  if (screen_.size() > kMostScreenBytes) {
    screen_whole_ = false;
    screen_.clear();
  }
}

void Screens::Redraw() {
  if (!Remote() || !screen_whole_ || screen_.empty()) return;
  // Drawn as it was, the bells left out; it stays the same screen in view.
  to_caller_.append("\x1b[0m\x1b[2J");
  for (const char c : screen_) {
    if (c != '\x07') to_caller_.push_back(c);
  }
  Gathered();
}

bool Screens::ReturnTo(ScreenMark mark) {
  if (mark.clearing != clearings_ || !screen_whole_ || mark.bytes > screen_.size()) return false;
  screen_.resize(mark.bytes);
  return true;
}

void Screens::WriteLink(std::string_view bytes) {
  // A caller who reads too slowly to take a screen is gone when the visit's time or the idle
  // time runs out, as a caller who stops reading is after the line's stall wait.
  io_.link->LimitWrites(limit_now_ >= 0 ? limit_now_ : write_limit_());
  io_.link->Write(bytes);
}

void Screens::Write() {
  if (!to_console_.empty()) {
    io_.console.Write(to_console_);
    to_console_.clear();
  }
  if (to_caller_.empty() && !caller_.HasReplies()) return;
  // The gathered bytes move aside first: a retried write must not see new output.
  sending_.clear();
  if (utf8_) {
    // The characters in UTF-8 first, then the line's own encoding (telnet).
    translated_.clear();
    utf8_text_.Encode(to_caller_, translated_);
    caller_.Encode(translated_, sending_);
  } else {
    caller_.Encode(to_caller_, sending_);
  }
  to_caller_.clear();
  if (io_.link != nullptr) {
    // UTF-8 goes out in pieces of whole characters that a translating host reads whole.
    std::string_view rest = sending_;
    while (!rest.empty()) {
      const std::size_t piece = utf8_ ? WholeCharactersWithin(rest, kUtf8WriteLimit) : rest.size();
      WriteLink(rest.substr(0, piece));
      rest.remove_prefix(piece);
    }
  }
  sending_.clear();
}

}  // namespace corvreel
