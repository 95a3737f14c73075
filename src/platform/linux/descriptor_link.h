// The caller on descriptors the door inherited from the BBS: its standard input and output, as
// most packages run a native door, or a connected socket handed over in DOOR32.SYS. The end of
// the stream, a reset or a failed write is a lost carrier at once: nothing comes back on such a
// line. A normal end leaves the connection to the BBS, open.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvreel::linux_platform {

class DescriptorLink : public Link {
 public:
  // `name` is how failure reports and the status line call the line ("STDIO", "SOCKET").
  DescriptorLink(int in_fd, int out_fd, std::string name, bool telnet);
  void Write(std::string_view bytes) override;
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  bool Carrier() override;
  void Close() override {}
  bool SpeaksTelnet() override { return telnet_; }
  std::string Name() override { return name_; }
  int in_fd() const { return in_fd_; }

 private:
  [[noreturn]] void LostCarrier(const char* why);
  int in_fd_;
  int out_fd_;
  std::string name_;
  bool telnet_;
  bool socket_;  // written with send(), which never raises SIGPIPE
  bool carrier_ = true;
};

// True when `fd` is an open descriptor of a connected stream socket.
bool IsSocket(int fd);

}  // namespace corvreel::linux_platform
