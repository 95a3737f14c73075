// The front end's name question, fed as callers send: every form of Enter, Backspace and DEL,
// keys no name has, a telnet client's negotiation among the keys, a client that echoes itself
// (a bare line), and a caller who sends without end. Telnet bytes worked out by hand from the
// standards (IAC 255, DONT 254, DO 253, WONT 252, WILL 251, SB 250, SE 240; options ECHO 1,
// SGA 3, TTYPE 24, NAWS 31).
#include "front_end/name_question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvreel {
namespace {

using namespace std::string_literals;

constexpr char kQuestion[] = "Name: ";

struct Asked {
  bool answered = false;
  std::string name;
  std::string back;  // what went back to the caller after the question
};

// A question on `line`, fed the reads in turn.
Asked Feed(NameLine line, const std::vector<std::string>& reads) {
  NameQuestion question(line);
  question.Ask(kQuestion);
  Asked asked;
  for (const std::string& read : reads) question.Receive(read, asked.back);
  asked.answered = question.Answered();
  asked.name = question.Name();
  return asked;
}

struct Case {
  const char* what;
  NameLine line;
  std::vector<std::string> reads;
  bool answered;
  std::string name;
  std::string back;
};

TEST(NameQuestion, TakesTheNameAsCallersTypeIt) {
  const auto telnet = NameLine::kTelnet;
  const Case cases[] = {
      {"CR", telnet, {"Ann\r"}, true, "Ann", "Ann\r\n"},
      {"CR LF", telnet, {"Ann\r\n"}, true, "Ann", "Ann\r\n"},
      {"CR NUL", telnet, {"Ann\r\0"s}, true, "Ann", "Ann\r\n"},
      {"LF", telnet, {"Ann\n"}, true, "Ann", "Ann\r\n"},
      {"a key at a time", telnet, {"A", "n", "n", "\r", "\n"}, true, "Ann", "Ann\r\n"},
      {"DEL takes a character back", telnet, {"Annx\x7f\r"}, true, "Ann", "Annx\b \b\r\n"},
      {"so does Backspace", telnet, {"Annx\b\r"}, true, "Ann", "Annx\b \b\r\n"},
      {"nothing to take back", telnet, {"\x7f\bAnn\r"}, true, "Ann", "Ann\r\n"},
      {"keys no name has are not taken", telnet, {"A*n!n\x01\r"}, true, "Ann", "Ann\r\n"},
      {"an arrow key is no part of it", telnet, {"\x1b[DAnn\x1bOA\r"}, true, "Ann", "Ann\r\n"},
      {"blanks at either end go", telnet, {"  Ann Lee  \r"}, true, "Ann Lee", "Ann Lee  \r\n"},
      {"Enter before a name asks on", telnet, {"\r\n", " \r", "Z\r"}, true, "Z", "Z\r\n"},
      {"no more than 30 characters",
       telnet,
       {std::string(31, 'b') + "\r"},
       true,
       std::string(30, 'b'),
       std::string(30, 'b') + "\r\n"},
      {"no Enter yet", telnet, {"Ann"}, false, "Ann", "Ann"},
      {"a read of more keys than a decoder keeps",
       telnet,
       {std::string(200, '*') + "Ann\r"},
       true,
       "Ann",
       "Ann\r\n"},
      // The client's negotiation never becomes part of the name. Its agreement to the offers
      // needs no answer; what it offers besides is refused, its window's size above all, so that
      // it tells the size to the door when the door asks.
      {"agreement among the keys",
       telnet,
       {"A\xff\xfd\x01n\xff\xfd\x03n\r"},
       true,
       "Ann",
       "Ann\r\n"},
      {"offers refused",
       telnet,
       {"\xff\xfb\x1f\xff\xfb\x18\xff\xfd\x1f"
        "Ann\r"},
       true,
       "Ann",
       "\xff\xfe\x1f\xff\xfe\x18\xff\xfc\x1f"
       "Ann\r\n"},
      {"a subnegotiation",
       telnet,
       {"A\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0nn\r"s},
       true,
       "Ann",
       "Ann\r\n"},
      {"an escaped 0xFF is no name's", telnet, {"A\xff\xffnn\r"}, true, "Ann", "Ann\r\n"},
      {"a terminal's keys are echoed",
       NameLine::kTerminal,
       {"Annx\x7f\r"},
       true,
       "Ann",
       "Annx\b \b\r\n"},
      {"a bare line's client echoes itself", NameLine::kBare, {"Ann\n"}, true, "Ann", ""},
      {"a bare line's telnet bytes are keys no name has",
       NameLine::kBare,
       {"A\xff\xfb\x01nn\n"},
       true,
       "Ann",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Asked asked = Feed(c.line, c.reads);
    EXPECT_EQ(asked.answered, c.answered);
    EXPECT_EQ(asked.name, c.name);
    EXPECT_EQ(asked.back, c.back);
  }
}

TEST(NameQuestion, TheQuestionComesAfterTheOffersToEchoAndSuppressGoAheadOnly) {
  EXPECT_EQ(NameQuestion(NameLine::kTelnet).Ask("Name: \xff"),
            "\xff\xfb\x01\xff\xfb\x03Name: \xff\xff");  // WILL ECHO, WILL SGA; 0xFF doubled
  EXPECT_EQ(NameQuestion(NameLine::kTerminal).Ask("Name: "), "Name: ");
  EXPECT_EQ(NameQuestion(NameLine::kBare).Ask("Name: "), "Name: ");
}

TEST(NameQuestion, ACallerWhoSendsWithoutEndIsAnsweredForAtTheBound) {
  for (const NameLine line : {NameLine::kTelnet, NameLine::kBare}) {
    NameQuestion question(line);
    std::string back;
    question.Receive(std::string(kMostQuestionBytes - 1, 'A'), back);
    EXPECT_FALSE(question.Answered());
    question.Receive("A", back);
    EXPECT_TRUE(question.Answered());
    EXPECT_EQ(question.Name(), std::string(kLongestName, 'A'));
    // What comes after the answer is not read.
    question.Receive("\x7f\x7f", back);
    EXPECT_EQ(question.Name(), std::string(kLongestName, 'A'));
  }
}

}  // namespace
}  // namespace corvreel
