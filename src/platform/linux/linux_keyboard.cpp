#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// Terminal escape sequences and the PC scan codes they stand for.
struct KeySequence {
  std::string_view sequence;
  char scan;
};
constexpr KeySequence kSequences[] = {
    {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},   {"\x1b[11~", 59},
    {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62}, {"\x1b[15~", 63}, {"\x1b[17~", 64},
    {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68}, {"\x1b[[A", 59},
    {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},  {"\x1b[[E", 63},  {"\x1b[A", 72},
    {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},   {"\x1b[H", 71},   {"\x1b[F", 79},
    {"\x1b[1~", 71},  {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1b[4~", 79},  {"\x1b[5~", 73},
    {"\x1b[6~", 81},
};

bool IsFinal(char c) {
  return c >= '@' && c <= '~';
}

// The scan codes of the sysop's hot keys.
constexpr char kF2Scan = 60;
constexpr char kF3Scan = 61;

// The local-mode name as it is typed, on the sysop's screen.
void Echo(std::string_view bytes) {
  [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, bytes.data(), bytes.size());
}

}  // namespace

std::string TranslateTerminalKeys(std::string& pending, std::string_view bytes) {
  std::string input = pending + std::string(bytes);
  pending.clear();
  std::string keys;
  std::size_t at = 0;
  while (at < input.size()) {
    const char c = input[at];
    if (c == '\x7f') {
      keys += '\x08';
      ++at;
      continue;
    }
    if (c != '\x1b') {
      keys += c;
      ++at;
      continue;
    }
    if (at + 1 == input.size()) {  // ESC alone at the end of what arrived: the Escape key
      keys += c;
      ++at;
      continue;
    }
    // Find where the sequence ends: ESC O x, ESC [ [ x, or ESC [ ... final byte.
    std::size_t end = at + 1;
    if (input[end] == 'O') {
      end += 1;
    } else if (input[end] == '[') {
      ++end;
      if (end < input.size() && input[end] == '[') {
        ++end;
      } else {
        while (end < input.size() && !IsFinal(input[end])) ++end;
      }
    } else {  // ESC followed by an ordinary key: both are keys
      keys += c;
      ++at;
      continue;
    }
    if (end >= input.size()) {  // cut short: wait for the rest
      pending = input.substr(at);
      break;
    }
    const std::string_view sequence(input.data() + at, end - at + 1);
    for (const KeySequence& known : kSequences) {
      if (known.sequence == sequence) {
        keys += '\0';
        keys += known.scan;
        break;
      }
    }
    at = end + 1;  // unknown sequences are dropped
  }
  return keys;
}

std::string LinuxKeyboard::ReadKeys() {
  std::string bytes;
  while (fd_ >= 0) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
    if ((ready.revents & POLLIN) == 0) {
      if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) fd_ = -1;  // the terminal is gone
      break;
    }
    char block[256];
    const ssize_t got = read(fd_, block, sizeof block);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
    // End of input or a dead terminal: the sysop's keyboard is gone for the rest of the run.
    if (got <= 0) {
      fd_ = -1;
      break;
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return std::exchange(held_, {}) + TranslateTerminalKeys(pending_, bytes);
}

std::string LinuxKeyboard::ReadLine() {
  // The terminal is raw: the line is echoed here and backspace takes a letter back. Cursor and
  // function keys come as escape sequences and must not end up as letters of the name. F2 ends
  // the line at once; it and F3 wait, with whatever was typed after the line, for ReadKeys,
  // where the game takes its hot keys.
  std::string line;
  bool ended = false;
  while (!ended && fd_ >= 0) {
    char block[256];
    const ssize_t got = read(fd_, block, sizeof block);
    if (got < 0 && errno == EINTR) {
      if (HangupReceived()) break;
      continue;
    }
    if (got <= 0) break;
    const std::string keys =
        TranslateTerminalKeys(pending_, std::string_view(block, static_cast<std::size_t>(got)));
    for (std::size_t at = 0; at < keys.size(); ++at) {
      const char c = keys[at];
      if (ended) {
        held_ += c;
      } else if (c == '\0' && at + 1 < keys.size()) {
        const char scan = keys[++at];
        if (scan == kF2Scan || scan == kF3Scan) held_ += std::string{'\0', scan};
        ended = scan == kF2Scan;
      } else if (c == '\r' || c == '\n') {
        ended = true;
      } else if (c == '\b') {
        if (!line.empty()) {
          line.pop_back();
          Echo("\b \b");
        }
      } else if (static_cast<unsigned char>(c) >= 32) {
        line += c;
        Echo(std::string_view(&c, 1));
      }
    }
  }
  Echo("\r\n");
  return line;
}

}  // namespace corvreel::linux_platform
