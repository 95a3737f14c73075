#include "terminal/telnet.h"

#include <libtelnet.h>

#include <new>
#include <string_view>
#include <utility>

namespace corvreel {
namespace {

// Telnet compression (COMPRESS2) has one defence, the zlib the program links: src/zlib_refusal's
// functions refuse to start a stream, so a caller's start marker makes libtelnet report an error
// (ignored below) and go on reading plain bytes; it never inflates what follows, and this session
// needs no reset. That one stays because it holds whatever libtelnet does with the marker, and the
// program then carries no compressor at all.
//
// What the door agrees to. It echoes and suppresses go-ahead itself, and lets the client do
// the same; binary is welcome both ways (the screens are 8-bit code page 437); the client may
// tell its window's size. Every other option is refused.
constexpr telnet_telopt_t kDoorOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
// What a front end's name question agrees to: echo and suppressed go-ahead, nothing else.
constexpr telnet_telopt_t kNameQuestionOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr char kIac = '\xff';
constexpr char kSe = '\xf0';

}  // namespace

TelnetSession::TelnetSession(TelnetPart part)
    : part_(part),
      telnet_(telnet_init(part == TelnetPart::kDoor ? kDoorOptions : kNameQuestionOptions,
                          &TelnetSession::OnEvent, 0, this)) {
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetSession::~TelnetSession() {
  telnet_free(telnet_);
}

void TelnetSession::OfferCharacterMode() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  if (part_ == TelnetPart::kDoor) telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
}

std::optional<WindowSize> TelnetSession::TakeWindowSize() {
  return std::exchange(window_, std::nullopt);
}

void TelnetSession::DropSubnegotiationByte(char byte) {
  if (overlong_ == Overlong::kInside) {
    if (byte == kIac) overlong_ = Overlong::kAfterIac;
    return;
  }
  // IAC IAC is a 0xFF of the subnegotiation's own; IAC SE ends it. Any other command ends it
  // too and is read as a command, as libtelnet reads one that breaks a short subnegotiation.
  if (byte == kIac) {
    overlong_ = Overlong::kInside;
    return;
  }
  overlong_ = Overlong::kNone;
  if (byte == kSe) return;
  const char command[] = {kIac, byte};
  telnet_recv(telnet_, command, sizeof command);
}

void TelnetSession::Receive(std::string_view bytes, std::string& data) {
  data_ = &data;
  // A byte at a time: libtelnet's recovery from a client's malformed commands depends on where
  // its input buffer ends, and the caller's bytes must mean the same however the line cut them.
  for (const char& byte : bytes) {
    if (overlong_ != Overlong::kNone) {
      DropSubnegotiationByte(byte);
      continue;
    }
    telnet_recv(telnet_, &byte, 1);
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
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      // The subnegotiation no longer fits libtelnet's buffer, which then reads the rest of it
      // as data. Known by where it was raised: libtelnet 0.21 leaves the error code unset.
      if (event->error.func != nullptr && std::string_view(event->error.func) == "_buffer_byte") {
        session.overlong_ = Overlong::kInside;
      }
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      session.negotiated_ = true;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      session.negotiated_ = true;
      // Width and height, two bytes each, high byte first.
      if (event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
        const auto* size = reinterpret_cast<const unsigned char*>(event->sub.buffer);
        session.window_ = WindowSize{size[0] * 256 + size[1], size[2] * 256 + size[3]};
      }
      break;
    default:
      // Negotiation results, other subnegotiations and the caller's other protocol mistakes
      // change nothing for the game.
      break;
  }
}

}  // namespace corvreel
