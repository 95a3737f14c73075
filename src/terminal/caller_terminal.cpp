#include "terminal/caller_terminal.h"

#include <string>
#include <vector>

namespace corvreel {

void CallerTerminal::UseCharset(CharsetChoice charset) {
  const bool utf8 = charset == CharsetChoice::kUtf8;
  screens_.UseUtf8(utf8);
  caller_.SetCharset(utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437);
}

void CallerTerminal::SetUp() {
  if (!screens_.Remote()) return;
  TerminalFacts facts;
  if (settings_.charset == CharsetChoice::kAuto || settings_.music == MusicDialect::kAuto) {
    facts = Ask();
  }
  chosen_settings_ = settings_;
  settings_ = DecideSettings(settings_, facts);
  UseCharset(settings_.charset);
  TakeWindow(false);  // nothing drawn yet; the caller is told at the first key wait
}

bool CallerTerminal::TakeWindow(bool drawn) {
  std::optional<WindowSize> size = caller_.TakeWindowSize();
  if (size) telnet_window_ = true;
  const std::optional<WindowSize> line_size =
      io_.link != nullptr ? io_.link->TakeWindowSize() : std::nullopt;
  if (!telnet_window_) size = line_size;
  if (!size || size->columns <= 0 || size->rows <= 0) return false;
  const bool small = size->columns < kLeastColumns || size->rows < kLeastRows;
  const bool narrow = size->columns < kLeastColumns;
  // Drawn before its rows were cut (or wrapped at an edge since moved), or large enough and told
  // again (grown back, a phone turned).
  const bool redraw = drawn && (narrow == screens_.WrapsLines() || (!small && size_told_));
  screens_.WrapLines(!narrow);
  window_small_ = small;
  size_told_ = true;
  return redraw;
}

TerminalFacts CallerTerminal::Ask() {
  // An answer to someone else's question (the BBS's, say) is no answer to this one.
  line_.Receive();
  caller_.TakeAnswers();
  caller_.TakeNegotiated();
  screens_.Ask(TerminalProbe::Request());

  // The answers come in among whatever the caller types; they are taken out of the keys as
  // they come, and one that comes after the deadline is dropped the same way, never a key.
  TerminalProbe probe(io_.clock.Monotonic());
  for (;;) {
    line_.Receive();
    const std::vector<std::string> answers = caller_.TakeAnswers();
    for (const std::string& answer : answers) probe.Take(answer);
    if (!answers.empty() || caller_.TakeNegotiated()) probe.Heard(io_.clock.Monotonic());
    if (probe.Complete() || io_.clock.Monotonic() >= probe.Deadline()) break;
    screens_.Write();
    keys_.Poll();  // the sysop's hot keys stay live
    io_.waiter.WaitForInput(probe.Deadline(), Watch::kKeyboardAndLink);
    line_.Woke();
  }
  // A terminal that answers after the wait still counts (TakeNews).
  if (!probe.Complete()) late_probe_ = probe;
  return probe.Facts();
}

void CallerTerminal::TakeNews() {
  bool redraw = false;
  const std::vector<std::string> answers = caller_.TakeAnswers();
  if (late_probe_) {
    for (const std::string& answer : answers) late_probe_->Take(answer);
    if (late_probe_->Complete()) {
      const CallerSettings decided = DecideSettings(chosen_settings_, late_probe_->Facts());
      late_probe_.reset();
      if (decided.charset != settings_.charset || decided.music != settings_.music) {
        settings_ = decided;
        UseCharset(settings_.charset);
        redraw = true;
      }
    }
  }
  if (TakeWindow(true)) redraw = true;
  if (redraw) screens_.Redraw();
  if (window_small_ && !told_small_) {
    // Plain text, once a visit, no part of the screen; wrapped, so that every word shows.
    const bool wraps = screens_.WrapsLines();
    screens_.WrapLines(true);
    screens_.Aside(kSmallWindowNotice);
    screens_.WrapLines(wraps);
    told_small_ = true;
  }
}

}  // namespace corvreel
