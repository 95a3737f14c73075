// Telnet on the caller's line: what the caller sends comes out clean, requests are answered by
// the rules of option negotiation, and what the door sends is escaped. The expected bytes are
// worked out from the telnet standards by hand (IAC 255, DONT 254, DO 253, WONT 252, WILL 251,
// SB 250, SE 240, NOP 241; options ECHO 1, SGA 3, TTYPE 24, NAWS 31, COMPRESS2 86).
#include "terminal/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvreel {
namespace {

// WILL ECHO, WILL SGA, DO NAWS
constexpr char kOffers[] = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";

struct Received {
  std::string data;
  std::string replies;
};

// A session that has made its offers, fed the reads in turn.
Received Feed(const std::vector<std::string>& reads) {
  TelnetSession session;
  session.OfferCharacterMode();
  EXPECT_EQ(session.TakeReplies(), kOffers);
  Received got;
  for (const std::string& read : reads) session.Receive(read, got.data);
  got.replies = session.TakeReplies();
  return got;
}

struct Case {
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

const Case kCases[] = {
    {"plain text", "hello\r\n", "hello\r\n", ""},
    {"IAC IAC is one 0xFF",
     "a\xff\xff"
     "b",
     "a\xff"
     "b",
     ""},
    {"two-byte commands go", "x\xff\xf1y\xff\xf9z", "xyz", ""},  // NOP, GA
    {"the client agrees to the offers", "\xff\xfd\x01\xff\xfd\x03k", "k", ""},
    {"the client refuses echo", "\xff\xfe\x01", "", ""},  // DONT ECHO ends the offer
    {"the client agrees, then turns echo down", "\xff\xfd\x01\xff\xfe\x01", "",
     "\xff\xfc\x01"},  // DONT ECHO after DO: WONT ECHO
    {"an unknown offer is refused", "\xff\xfb\x18", "", "\xff\xfe\x18"},        // WILL TTYPE: DONT
    {"an unknown request is refused", "\xff\xfd\x1f", "", "\xff\xfc\x1f"},      // DO NAWS: WONT
    {"the client will suppress go-ahead", "\xff\xfb\x03", "", "\xff\xfd\x03"},  // WILL SGA: DO
    {"a subnegotiation goes, IAC IAC inside it too",
     std::string("a\xff\xfa\x18\x00xt\xff\xffrm\xff\xf0"
                 "b",
                 14),
     "ab", ""},
    // COMPRESS2 (86) is never agreed to: its start marker is dropped like any subnegotiation
    // and what follows is read as it comes, also after a marker broken by a stray command.
    {"a caller's compression marker is not obeyed",
     "a\xff\xfa\x56\xff\xf0"
     "b",
     "ab", ""},
    {"nor a broken one",
     "a\xff\xfa\x56x\xff\x18"
     "bc\xff\xf0"
     "d",
     "abcd", ""},
    // NAWS (31) is asked for: the client's WILL is its answer, and its DO is refused.
    {"the client will tell its size", "\xff\xfb\x1f", "", ""},
    {"a size told goes",
     std::string("a\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                 "b",
                 11),
     "ab", ""},
    {"CR NUL passes for the key decoder", std::string("\r\0", 2), std::string("\r\0", 2), ""},
};

TEST(Telnet, CommandsAreTakenOutAndAnsweredHoweverTheLineSplitsThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Received whole = Feed({c.in});
    EXPECT_EQ(whole.data, c.data);
    EXPECT_EQ(whole.replies, c.replies);
    for (std::size_t at = 1; at < c.in.size(); ++at) {
      const Received split = Feed({c.in.substr(0, at), c.in.substr(at)});
      EXPECT_EQ(split.data, c.data) << "split at " << at;
      EXPECT_EQ(split.replies, c.replies) << "split at " << at;
    }
  }
}

TEST(Telnet, AgreementsAreNotAnsweredSoNoNegotiationLoops) {
  // The client agrees to the offers, then says so again, and offers what the door already
  // does: none of it asks for an answer.
  const Received got =
      Feed({"\xff\xfd\x01\xff\xfd\x03\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03", "\xff\xfb\x03"});
  EXPECT_EQ(got.replies, "\xff\xfd\x03");  // DO SGA, once, for the first WILL SGA
}

// A subnegotiation longer than libtelnet holds is dropped whole up to its IAC SE, however long
// and however the line splits it; what follows is the caller's again.
TEST(Telnet, AnOverlongSubnegotiationIsDroppedWholeNeverKeys) {
  struct Overlong {
    const char* name;
    std::string body;  // between IAC SB TTYPE and its end
    std::string end;
    std::string data;
  };
  const std::string long_body(64 << 10, 'A');
  const Overlong kOverlong[] = {
      {"ended by IAC SE", long_body, "\xff\xf0q", "xq"},
      {"with IAC IAC inside", long_body + "\xff\xff" + long_body, "\xff\xf0q", "xq"},
      {"broken by another command", long_body, "\xff\xf1q", "xq"},  // NOP ends it, then q
  };
  for (const Overlong& o : kOverlong) {
    SCOPED_TRACE(o.name);
    const std::string in = "x\xff\xfa\x18" + o.body + o.end;
    // Compared as a whole: a failure would print the megabytes.
    EXPECT_TRUE(Feed({in}).data == o.data);
    for (const std::size_t at : {std::size_t{5}, in.size() - o.end.size(), in.size() - 2}) {
      EXPECT_TRUE(Feed({in.substr(0, at), in.substr(at)}).data == o.data) << "split at " << at;
    }
  }
}

TEST(Telnet, TheWindowSizeToldIsTakenOnceAndTheLastWins) {
  TelnetSession session;
  std::string data;
  EXPECT_EQ(session.TakeWindowSize(), std::nullopt);
  // NAWS 80x24, then 70x20 split across reads; one of a wrong length is no size.
  session.Receive(std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9), data);
  session.Receive(std::string("\xff\xfa\x1f\x00\x46", 5), data);
  session.Receive(std::string("\x00\x14\xff\xf0", 4), data);
  session.Receive(std::string("\xff\xfa\x1f\x01\xff\xf0", 6), data);
  EXPECT_EQ(session.TakeWindowSize(), (WindowSize{70, 20}));
  EXPECT_EQ(session.TakeWindowSize(), std::nullopt);
  // A 0xFF in a size comes doubled: 255 columns.
  session.Receive(std::string("\xff\xfa\x1f\x00\xff\xff\x01\x00\xff\xf0", 10), data);
  EXPECT_EQ(session.TakeWindowSize(), (WindowSize{255, 256}));
  EXPECT_EQ(data, "");
}

TEST(Telnet, EveryFFTheDoorSendsIsDoubled) {
  TelnetSession session;
  std::string out;
  session.Send("\xdb\xff\x1b[0m\xff", out);
  EXPECT_EQ(out, "\xdb\xff\xff\x1b[0m\xff\xff");
  EXPECT_EQ(session.TakeReplies(), "");
}

}  // namespace
}  // namespace corvreel
