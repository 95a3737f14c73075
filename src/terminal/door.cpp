#include "terminal/door.h"

#include <algorithm>
#include <utility>

#include "terminal/music.h"
#include "terminal/placed_text.h"
#include "terminal/text.h"
#include "terminal/version.h"

namespace corvreel {
namespace {

constexpr char kBell = '\x07';

// The least time a write is given before the caller counts as gone.
constexpr double kShortestWriteLimit = 7;

}  // namespace

Door::Door(SessionState& state, Platform platform, std::filesystem::path game_dir)
    : s(state), io(platform), dir(std::move(game_dir)), keys_(platform.keyboard) {
  StartVisitClock();
  AttachLink(io.link);
}

void Door::AttachLink(Link* link) {
  io.link = link;
  if (link != nullptr) caller_.Start(link->SpeaksTelnet());
  // A character set the sysop chose holds from the line's first byte; `auto` starts as code
  // page 437 until the terminal has been asked.
  UseCallerCharset(caller_settings.charset);
}

void Door::UseCallerCharset(CharsetChoice charset) {
  caller_utf8_ = charset == CharsetChoice::kUtf8;
  caller_.SetCharset(caller_utf8_ ? CallerCharset::kUtf8 : CallerCharset::kCp437);
}

void Door::SetUpCallerTerminal() {
  if (!Remote()) return;
  TerminalFacts facts;
  if (caller_settings.charset == CharsetChoice::kAuto ||
      caller_settings.music == MusicDialect::kAuto) {
    facts = AskCallerTerminal();
  }
  chosen_settings_ = caller_settings;
  caller_settings = DecideSettings(caller_settings, facts);
  UseCallerCharset(caller_settings.charset);
}

TerminalFacts Door::AskCallerTerminal() {
  // An answer to someone else's question (the BBS's, say) is no answer to this one.
  ReceiveFromCaller();
  caller_.TakeAnswers();
  caller_.TakeNegotiated();
  // The question goes out as it is, never through the UTF-8 text: its no-break space is UTF-8.
  FlushOutput();
  const bool utf8 = std::exchange(caller_utf8_, false);
  to_caller_.append(TerminalProbe::Request());  // no part of the screen: never asked again
  FlushOutput();
  caller_utf8_ = utf8;

  // The answers come in among whatever the caller types; they are taken out of the keys as
  // they come, and one that comes after the deadline is dropped the same way, never a key.
  TerminalProbe probe(io.clock.Monotonic());
  for (;;) {
    ReceiveFromCaller();
    const std::vector<std::string> answers = caller_.TakeAnswers();
    for (const std::string& answer : answers) probe.Take(answer);
    if (!answers.empty() || caller_.TakeNegotiated()) probe.Heard(io.clock.Monotonic());
    if (probe.Complete() || io.clock.Monotonic() >= probe.Deadline()) break;
    Flush();  // the sysop's hot keys stay live
    io.waiter.WaitForInput(probe.Deadline(), Watch::kKeyboardAndLink);
    link_may_have_bytes_ = true;
  }
  // A terminal that answers after the wait still counts (TakeCallerNews).
  if (!probe.Complete()) late_probe_ = probe;
  return probe.Facts();
}

void Door::TakeCallerNews() {
  bool redraw = false;
  const std::vector<std::string> answers = caller_.TakeAnswers();
  if (late_probe_) {
    for (const std::string& answer : answers) late_probe_->Take(answer);
    if (late_probe_->Complete()) {
      const CallerSettings decided = DecideSettings(chosen_settings_, late_probe_->Facts());
      late_probe_.reset();
      if (decided.charset != caller_settings.charset || decided.music != caller_settings.music) {
        caller_settings = decided;
        UseCallerCharset(caller_settings.charset);
        redraw = true;
      }
    }
  }
  if (const auto size = caller_.TakeWindowSize(); size && size->columns > 0 && size->rows > 0) {
    const bool small = size->columns < kLeastColumns || size->rows < kLeastRows;
    if (small && !told_small_) {
      to_caller_.append(kSmallWindowNotice);  // plain text, once a visit, no part of the screen
      told_small_ = true;
    }
    if (!small && window_small_) redraw = true;
    window_small_ = small;
  }
  if (redraw) RedrawScreen();
}

// ---------------------------------------------------------------------------------- output

void Door::Gathered() {
  if (to_caller_.size() >= kMostGatheredBytes || to_console_.size() >= kMostGatheredBytes) {
    FlushOutput();
  }
}

void Door::SendText(std::string_view text) {
  if (Remote()) {
    to_caller_.append(text);
    KeepOnScreen(text);
  }
  to_console_.append(text);
  Gathered();
}

void Door::GotoXY(float column, float row) {
  constexpr std::string_view kCsi = "\x1b[";
  if (s.CSI != kCsi) s.CSI = kCsi;
  std::string move(kCsi);
  move += PlainNumber(row);
  move += ';';
  move += PlainNumber(column);
  move += 'H';
  SendText(move);
}

void Door::ToCaller(std::string_view bytes) {
  if (Remote()) {
    to_caller_.append(bytes);
    KeepOnScreen(bytes);
  }
  Gathered();
}

void Door::KeepOnScreen(std::string_view bytes) {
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

void Door::RedrawScreen() {
  if (!Remote() || !screen_whole_ || screen_.empty()) return;
  // Drawn as it was, the bells left out; it stays the same screen in view.
  to_caller_.append("\x1b[0m\x1b[2J");
  for (const char c : screen_) {
    if (c != '\x07') to_caller_.push_back(c);
  }
  Gathered();
}

bool Door::ReturnScreenTo(ScreenMark mark) {
  if (mark.clearing != clearings_ || !screen_whole_ || mark.bytes > screen_.size()) return false;
  screen_.resize(mark.bytes);
  return true;
}

void Door::ToConsole(std::string_view bytes) {
  to_console_.append(bytes);
  Gathered();
}

void Door::LocalLine(std::string_view text) {
  to_console_.append(text);
  to_console_.append("\r\n");
  Gathered();
}

void Door::ClearBoth() {
  to_console_ += "\x1b[2J\r\n";
  ToCaller("\x1b[2J\r");
}

void Door::StatusLine() {
  const std::string& csi = s.CSI;
  std::string line = csi + "s" + csi + "25;1H" + csi + "0;30;47m" + csi + "K";
  if (s.CommPort == "LOCAL") s.ConnectSpeed = "CONSL";
  const std::string note = s.SoundMode == "Y" ? "\x0e" : "";
  // The note is placed like a reel's: "[F2]END" stays in its column on a console that draws
  // nothing for byte 14.
  line += PlacedText(" " + s.Alias + " " + s.ConnectSpeed + " " + s.CommPort + " " + s.Graphics +
                         " " + note + " [F2]END DF" + PlainNumber(s.SpeedFactor),
                     1, 25);
  line += csi + "25;61HCORVANTA REELS V" + std::string(kProgramVersion);
  line += csi + "0m" + csi + "u";
  ToConsole(line);
  if (s.ExitReason != "Q" && s.ExitReason != "K") CheckTimeouts();
}

void Door::PlaySound(std::string_view mode, std::string_view tune) {
  if (mode == "N") return;
  if (mode == "B") {
    if (s.WinFlashes == 0) return;
    for (int bell = 0; bell < 3; ++bell) {
      if (Remote()) {
        to_caller_.push_back(kBell);  // a bell is no part of the screen
      } else {
        ToConsole(std::string_view(&kBell, 1));
      }
      PauseFor(pacing::kBellGap);
    }
    return;
  }
  if (Remote()) {
    // The tune in the caller's dialect from row 24. With music off no tune goes out, but the
    // cursor moves as for one, so that every dialect leaves the caller the same screen.
    // A tune is no part of the screen: drawn again, it would play again.
    to_caller_ += s.CSI + "24;1H" + MusicSequence(caller_settings.music, tune) + "\r";
    Gathered();
    return;
  }
  const Tune parsed = ParseTune(tune);
  Flush();
  io.speaker.Play(parsed.notes);
  if (parsed.foreground) PauseFor(parsed.Seconds());
}

void Door::WriteLink(std::string_view bytes) {
  // A caller who reads too slowly to take a screen is gone when the visit's time or the idle
  // time runs out, as a caller who stops reading is after the line's stall wait.
  const double visit_end = std::min(s.SessionStart + 60.0 * static_cast<double>(s.MinutesAllowed),
                                    static_cast<double>(s.LastKeyTime) + kIdleLimit);
  io.link->LimitWrites(std::max(visit_end - VisitClock(), kShortestWriteLimit));
  for (;;) {
    try {
      io.link->Write(bytes);
      return;
    } catch (const Failure& failure) {
      if (!retry_link || !retry_link(failure)) throw;
    }
  }
}

void Door::FlushOutput() {
  if (!to_console_.empty()) {
    io.console.Write(to_console_);
    to_console_.clear();
  }
  if (!to_caller_.empty() || caller_.HasReplies()) {
    // The gathered bytes move aside first: a retried write must not see new output.
    sending_.clear();
    if (caller_utf8_) {
      // The characters in UTF-8 first, then the line's own encoding (telnet).
      translated_.clear();
      utf8_text_.Encode(to_caller_, translated_);
      caller_.Encode(translated_, sending_);
    } else {
      caller_.Encode(to_caller_, sending_);
    }
    to_caller_.clear();
    if (io.link != nullptr) {
      // UTF-8 goes out in pieces of whole characters that a translating host reads whole.
      std::string_view rest = sending_;
      while (!rest.empty()) {
        const std::size_t piece =
            caller_utf8_ ? WholeCharactersWithin(rest, kUtf8WriteLimit) : rest.size();
        WriteLink(rest.substr(0, piece));
        rest.remove_prefix(piece);
      }
    }
    sending_.clear();
  }
}

void Door::Flush() {
  FlushOutput();
  keys_.Poll();
}

// ---------------------------------------------------------------------------------- time

void Door::SleepUntil(double deadline, bool local_key_ends) {
  Flush();
  for (bool waited = false;; waited = true) {
    keys_.Poll();
    if (local_key_ends && !keys_.Empty()) {
      keys_.Take();
      return;
    }
    if (io.clock.Monotonic() >= deadline) {
      // A frame too short to wait in still looks at the caller's line: a hang-up during an
      // animation ends the visit within the frame.
      if (!waited) io.waiter.CheckLine();
      return;
    }
    io.waiter.WaitForInput(deadline, Watch::kKeyboard);
  }
}

void Door::Pause(double seconds, bool local_key_ends) {
  // A pause of s seconds waits for round(s × 18.2065) changes of the tick count, so its first
  // tick may be partial.
  const double ticks = RoundHalfEven(seconds * kTicksPerSecond);
  // The nudge keeps a pause that starts right on a tick from counting that tick as passed.
  const double now_tick = WholeBelow(io.clock.Monotonic() * kTicksPerSecond + 1e-9);
  SleepUntil((now_tick + ticks) / kTicksPerSecond, local_key_ends);
}

void Door::PauseFor(double seconds, bool local_key_ends) {
  SleepUntil(io.clock.Monotonic() + seconds, local_key_ends);
}

void Door::CountedPause(double counts) {
  PauseFor(counts * pacing::kSecondsPerCount);
}

void Door::StartVisitClock() {
  visit_start_monotonic_ = io.clock.Monotonic();
  visit_start_of_day_ = io.clock.TimeOfDay();
  s.SessionStart = static_cast<std::int32_t>(RoundHalfEven(visit_start_of_day_));
  s.LastKeyTime = static_cast<float>(s.SessionStart);
}

double Door::VisitClock() {
  return visit_start_of_day_ + (io.clock.Monotonic() - visit_start_monotonic_);
}

void Door::EndProgram(int status) {
  Flush();
  if (io.link != nullptr) io.link->Close();
  throw ProgramEnd{status};
}

}  // namespace corvreel
