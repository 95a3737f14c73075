#include "terminal/terminal_probe.h"

#include <algorithm>
#include <string>

namespace corvreel {
namespace {

constexpr std::string_view kRequest =
    "\r"
    "\x1b[0c"       // device attributes
    "\x1b[6n"       // where the cursor is
    "\xef\xbb\xbf"  // a zero-width no-break space in UTF-8
    "\x1b[6n"       // and where it is now
    "\r\x1b[K";     // what a code page 437 terminal drew, erased
constexpr std::string_view kCtermName = "=67;84;101;114;109";

// The parameters and final byte of ESC "[" ... final, if the answer is one.
bool SplitSequence(std::string_view answer, std::string_view& parameters, char& final_byte) {
  if (answer.size() < 3 || answer[0] != '\x1b' || answer[1] != '[') return false;
  final_byte = answer.back();
  parameters = answer.substr(2, answer.size() - 3);
  return true;
}

// A decimal number of at most six digits: a terminal has no more rows or columns than that.
std::optional<long> SmallNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string_view TerminalProbe::Request() {
  return kRequest;
}

void TerminalProbe::Take(std::string_view answer) {
  std::string_view parameters;
  char final_byte = 0;
  if (!SplitSequence(answer, parameters, final_byte)) return;
  if (final_byte == 'c' && !parameters.empty() &&
      (parameters.front() == '?' || parameters.front() == '=')) {
    answered_ = true;
    const std::string_view rest = parameters.substr(std::min(kCtermName.size(), parameters.size()));
    if (parameters.starts_with(kCtermName) && (rest.empty() || rest.front() == ';')) {
      cterm_ = true;
    }
    return;
  }
  if (final_byte != 'R') return;
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return;
  const auto row = SmallNumber(parameters.substr(0, semicolon));
  const auto column = SmallNumber(parameters.substr(semicolon + 1));
  if (!row || !column) return;
  answered_ = true;
  const Position position{*row, *column};
  if (!first_) {
    first_ = position;
  } else if (!second_) {
    second_ = position;
  }
}

TerminalFacts TerminalProbe::Facts() const {
  TerminalFacts facts;
  facts.answered = answered_;
  facts.cterm = cterm_;
  if (first_ && second_ && first_->row == second_->row) {
    const long moved = second_->column - first_->column;
    // One cell is a terminal that read the three bytes as one character but gave it a width.
    facts.utf8 = moved == 0 || moved == 1;
  }
  return facts;
}

void TerminalProbe::Heard(double now) {
  if (!heard_at_) heard_at_ = now;
}

double TerminalProbe::Deadline() const {
  if (!heard_at_) return asked_at_ + kLongestWait;
  const double round_trip = *heard_at_ - asked_at_;
  return asked_at_ + std::clamp(round_trip + kAnswerSeconds, kAnswerSeconds, kLongestWait);
}

CallerSettings DecideSettings(CallerSettings chosen, const TerminalFacts& facts) {
  CallerSettings decided = chosen;
  if (decided.charset == CharsetChoice::kAuto) {
    decided.charset = facts.utf8 ? CharsetChoice::kUtf8 : CharsetChoice::kCp437;
  }
  if (decided.music == MusicDialect::kAuto) {
    decided.music = facts.cterm ? MusicDialect::kCterm : MusicDialect::kOff;
  }
  return decided;
}

}  // namespace corvreel
