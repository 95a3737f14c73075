/*
 * Carries the caller's bytes through telnet, when it is on, into the key decoder, and carries the
 * door's bytes out with any replies telnet owes put first.
 */
#include "terminal/caller_input.h"

namespace corvreel {

void CallerInput::Start(bool telnet) {
  // Both are reset, so nothing from an earlier line carries over. The character-mode offer waits
  // in replies_ until the next Encode.
  telnet_.reset();
  replies_.clear();
  if (!telnet) return;
  telnet_.emplace();
  telnet_->OfferCharacterMode();
  replies_ += telnet_->TakeReplies();
}

void CallerInput::Receive(std::string_view bytes, double now) {
  if (telnet_) {
    data_.clear();
    telnet_->Receive(bytes, data_);
    replies_ += telnet_->TakeReplies();
    bytes = data_;
  }
  keys_.Push(bytes, now);
}

void CallerInput::Encode(std::string_view bytes, std::string& out) {
  out += TakeReplies();
  if (telnet_) {
    telnet_->Send(bytes, out);
  } else {
    out.append(bytes);
  }
}

std::string CallerInput::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

}  // namespace corvreel
