#include "front_end/name_question.h"

namespace corvreel {
namespace {

constexpr char kBackspace = '\x08';
constexpr char kEnter = '\r';

// The characters a name keeps, as the door's drop file and screens take them.
bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '-';
}

}  // namespace

NameQuestion::NameQuestion(NameLine line) : line_(line) {
  if (line == NameLine::kTelnet) telnet_.emplace(TelnetPart::kNameQuestion);
}

std::string NameQuestion::Ask(std::string_view question) {
  std::string out;
  if (telnet_) {
    telnet_->OfferCharacterMode();
    out += telnet_->TakeReplies();
  }
  Send(question, out);
  return out;
}

void NameQuestion::Send(std::string_view bytes, std::string& out) {
  if (telnet_) {
    telnet_->Send(bytes, out);
  } else {
    out.append(bytes);
  }
}

void NameQuestion::Receive(std::string_view bytes, std::string& out) {
  if (answered_) return;
  bytes = bytes.substr(0, kMostQuestionBytes - received_);  // nothing past the bound is read
  received_ += bytes.size();
  if (telnet_) {
    data_.clear();
    telnet_->Receive(bytes, data_);
    out += telnet_->TakeReplies();
    bytes = data_;
  }
  // A byte at a time, each byte's key taken before the next: the decoder keeps only so many
  // keys, and a read of more must mean what the same bytes read apart mean. The question keeps
  // no time: a lone ESC waits for the next byte, and no key is a lone ESC.
  std::string echo;
  for (std::size_t at = 0; at < bytes.size() && !answered_; ++at) {
    keys_.Push(bytes.substr(at, 1), 0);
    for (std::string key = keys_.Take(0); !key.empty() && !answered_; key = keys_.Take(0)) {
      Key(key, echo);
    }
  }
  if (!answered_ && received_ >= kMostQuestionBytes) {
    answered_ = true;
    echo += "\r\n";
  }
  if (line_ != NameLine::kBare) Send(echo, out);
}

void NameQuestion::Key(const std::string& key, std::string& echo) {
  if (key.size() != 1) return;  // an escape sequence, or a character no name has
  const char c = key[0];
  if (c == kEnter) {
    if (Name().empty()) return;  // nothing typed yet: the question stays
    answered_ = true;
    echo += "\r\n";
  } else if (c == kBackspace) {
    if (name_.empty()) return;
    name_.pop_back();
    echo += "\b \b";
  } else if (NameCharacter(c) && name_.size() < kLongestName && !(c == ' ' && name_.empty())) {
    name_ += c;
    echo += c;
  }
}

std::string NameQuestion::Name() const {
  const std::size_t end = name_.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name_.substr(0, end + 1);
}

}  // namespace corvreel
