// Telnet on the caller's line, for a door that owns the connection (a raw socket handed over by
// the BBS, or a front end that speaks no telnet): commands are taken out of what the caller
// sends, requests are answered, and what the door sends is escaped. The protocol work is
// libtelnet's; this is the door's side of it. Bytes in, bytes out: no descriptor, no clock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

struct telnet_t;
union telnet_event_t;

namespace corvreel {

// Who speaks telnet on the line. The door agrees to the options it uses. A front end's name
// question, asked before the door begins on the same connection, offers echo and suppressed
// go-ahead and refuses every other option, so that the client still has them to agree to with
// the door: above all the window's size, which a client tells once, when first asked.
enum class TelnetPart { kDoor, kNameQuestion };

class TelnetSession {
 public:
  explicit TelnetSession(TelnetPart part = TelnetPart::kDoor);
  ~TelnetSession();
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  // Offers to echo and to suppress go-ahead, so that a client still in line mode with local
  // echo switches to a key at a time and lets the door show what is typed; and asks the client
  // to tell its window's size, now and whenever it changes (the door only).
  void OfferCharacterMode();

  // Takes in bytes from the caller; appends the caller's own bytes (commands removed, IAC IAC
  // as one 0xFF) to `data`.
  void Receive(std::string_view bytes, std::string& data);

  // Appends the door's bytes with every 0xFF doubled, as telnet sends it.
  void Send(std::string_view bytes, std::string& out);

  // Answers to the caller's requests and the door's offers, to be sent as they are; emptied.
  std::string TakeReplies();

  // The window size the client told last, once: empty when it has told none since.
  std::optional<WindowSize> TakeWindowSize();

  // Whether the client has negotiated (an option agreed to or refused, a subnegotiation) since
  // last asked: after the door's offers, the client's reply to them.
  bool TakeNegotiated() { return std::exchange(negotiated_, false); }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  // One byte of a subnegotiation too long for libtelnet's buffer, dropped up to its end.
  void DropSubnegotiationByte(char byte);

  TelnetPart part_;
  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;  // where received data goes during Receive
  std::string* sent_ = nullptr;  // where escaped output goes during Send
  std::string replies_;
  // Where the door is in a subnegotiation libtelnet gave up on (too long to hold): what is left
  // of it is dropped here, never passed on as the caller's bytes.
  enum class Overlong { kNone, kInside, kAfterIac } overlong_ = Overlong::kNone;
  std::optional<WindowSize> window_;
  bool negotiated_ = false;
};

}  // namespace corvreel
