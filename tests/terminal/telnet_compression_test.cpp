// Telnet compression (COMPRESS2, option 86) cannot start in this program, in either direction:
// libtelnet, which would inflate what follows a caller's start marker and deflate what is sent
// after its own, is driven here directly and must fail to start a stream and go on with plain
// bytes. (The door's own session never asks for compression either.)
#include <gtest/gtest.h>
#include <libtelnet.h>

#include <cstddef>  // libtelnet.h uses size_t
#include <string>

namespace corvreel {
namespace {

struct Events {
  std::string data;  // the caller's bytes as libtelnet hands them on
  std::string sent;  // what libtelnet would put on the line
  int refusals = 0;  // warnings and errors reported
  std::string messages;
  int compression_started = 0;
};

void Record(telnet_t*, telnet_event_t* event, void* user) {
  auto& seen = *static_cast<Events*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      seen.data.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      seen.sent.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      ++seen.refusals;
      seen.messages += event->error.msg;
      break;
    case TELNET_EV_COMPRESS:
      seen.compression_started += event->compress.state;
      break;
    default:
      break;
  }
}

class TelnetCompression : public ::testing::Test {
 protected:
  void SetUp() override {
    // Even agreed to both ways, as a proxy or a client that wants it would.
    static const telnet_telopt_t options[] = {{86, TELNET_WILL, TELNET_DO}, {-1, 0, 0}};
    telnet = telnet_init(options, &Record, 0, &seen);
    ASSERT_NE(telnet, nullptr);
  }
  void TearDown() override { telnet_free(telnet); }

  Events seen;
  telnet_t* telnet = nullptr;
};

TEST_F(TelnetCompression, ACallersStartMarkerStartsNothing) {
  const std::string bytes = "a\xff\xfa\x56\xff\xf0plain after it";  // IAC SB 86 IAC SE
  telnet_recv(telnet, bytes.data(), bytes.size());
  EXPECT_EQ(seen.compression_started, 0);
  EXPECT_EQ(seen.refusals, 1);
  EXPECT_NE(seen.messages.find("inflateInit"), std::string::npos) << seen.messages;
  EXPECT_EQ(seen.data, "aplain after it");
}

TEST_F(TelnetCompression, SendingCompressedCannotStart) {
  telnet_begin_compress2(telnet);
  EXPECT_EQ(seen.refusals, 1);
  EXPECT_NE(seen.messages.find("deflateInit"), std::string::npos) << seen.messages;
  EXPECT_EQ(seen.compression_started, 0);
  seen.sent.clear();  // whatever marker went out before the refusal
  telnet_send(telnet, "HELLO", 5);
  EXPECT_EQ(seen.sent, "HELLO");
}

}  // namespace
}  // namespace corvreel
