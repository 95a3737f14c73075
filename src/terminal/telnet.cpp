#include "terminal/telnet.h"

#include <libtelnet.h>

#include <new>

namespace corvreel {
namespace {

// What the door agrees to. It echoes and suppresses go-ahead itself, and lets the client do
// the same; binary is welcome both ways (the screens are 8-bit code page 437). Every other
// option is refused.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetSession::TelnetSession() {
  Begin();
}

void TelnetSession::Begin() {
  telnet_ = telnet_init(kOptions, &TelnetSession::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetSession::~TelnetSession() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetSession::OfferCharacterMode() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

void TelnetSession::Receive(std::string_view bytes, std::string& data) {
  data_ = &data;
  // A byte at a time: libtelnet's recovery from a client's malformed commands depends on where
  // its input buffer ends, and the caller's bytes must mean the same however the line cut them.
  for (const char& byte : bytes) {
    telnet_recv(telnet_, &byte, 1);
    if (caller_compressing_) {
      // The caller sent the marker that starts a compressed stream, which the door never
      // agreed to (RFC 855 allows no subnegotiation of an option not in effect). libtelnet
      // would inflate all that follows; a fresh session reads it as it comes instead. What is
      // lost is only the record of options already agreed, which a client does not repeat.
      caller_compressing_ = false;
      telnet_free(telnet_);
      telnet_ = nullptr;
      Begin();
    }
  }
  data_ = nullptr;
}

void TelnetSession::Send(std::string_view bytes, std::string& out) {
  sent_ = &out;
  telnet_send(telnet_, bytes.data(), bytes.size());
  sent_ = nullptr;
}

std::string TelnetSession::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

void TelnetSession::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& session = *static_cast<TelnetSession*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (session.data_ != nullptr) session.data_->append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      // Escaped output during Send; answers and offers at any other time.
      (session.sent_ != nullptr ? *session.sent_ : session.replies_)
          .append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_COMPRESS:
      if (event->compress.state != 0) session.caller_compressing_ = true;
      break;
    default:
      // Negotiation results, subnegotiations and the caller's protocol mistakes change nothing
      // for the game.
      break;
  }
}

}  // namespace corvreel
