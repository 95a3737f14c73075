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

constexpr char kOffers[] = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SGA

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

TEST(Telnet, EveryFFTheDoorSendsIsDoubled) {
  TelnetSession session;
  std::string out;
  session.Send("\xdb\xff\x1b[0m\xff", out);
  EXPECT_EQ(out, "\xdb\xff\xff\x1b[0m\xff\xff");
  EXPECT_EQ(session.TakeReplies(), "");
}

}  // namespace
}  // namespace corvreel
