// The front end's name question fed a caller's bytes, one read at a time as corvreel-ask-name
// reads them and as one read. The first byte chooses the line (telnet, a terminal, bare).
// Whatever comes, the name is at most kLongestName characters, letters, digits, blanks, dots
// and dashes only, with no blank at either end; it is the same however the line cut the bytes;
// the question is answered by kMostQuestionBytes at the latest; and a bare line is sent nothing.
#include <string>

#include "front_end/name_question.h"
#include "fuzz_door.h"

using namespace corvreel;

namespace {

struct Asked {
  bool answered = false;
  std::string name;
  std::string back;
};

Asked Ask(NameLine line, std::string_view bytes, bool byte_at_a_time) {
  NameQuestion question(line);
  question.Ask("Name: ");
  Asked asked;
  if (byte_at_a_time) {
    for (std::size_t at = 0; at < bytes.size() && !question.Answered(); ++at) {
      question.Receive(bytes.substr(at, 1), asked.back);
    }
  } else {
    question.Receive(bytes, asked.back);
  }
  asked.answered = question.Answered();
  asked.name = question.Name();
  return asked;
}

bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2 * kMostQuestionBytes) return 0;
  const NameLine lines[] = {NameLine::kTelnet, NameLine::kTerminal, NameLine::kBare};
  const NameLine line = lines[data[0] % 3];
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);

  const Asked keyed = Ask(line, bytes, true);
  const Asked whole = Ask(line, bytes, false);
  fuzz::Require(keyed.name == whole.name);
  fuzz::Require(keyed.answered == whole.answered);
  fuzz::Require(keyed.name.size() <= kLongestName);
  for (const char c : keyed.name) fuzz::Require(NameCharacter(c));
  fuzz::Require(keyed.name.empty() || (keyed.name.front() != ' ' && keyed.name.back() != ' '));
  if (bytes.size() >= kMostQuestionBytes) fuzz::Require(keyed.answered);
  if (line == NameLine::kBare) fuzz::Require(keyed.back.empty() && whole.back.empty());
  return 0;
}
