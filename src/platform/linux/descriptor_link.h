// The caller on descriptors the door inherited from the BBS: its standard input and output, as
// most packages run a native door, or a connected socket handed over in DOOR32.SYS. The end of
// the stream, a reset or a failed write is a lost carrier at once: nothing comes back on such a
// line. A normal end leaves the connection to the BBS, open.
//
// Nothing on this line blocks: reads take what has arrived, and a write that the caller does not
// take within the modem's 7-second wait (or by the visit's last moment) is a caller gone. The
// door's own descriptors for the line are non-blocking; the BBS's are left as they were.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvreel::linux_platform {

class DescriptorLink : public Link {
 public:
  // `name` is how failure reports and the status line call the line ("STDIO", "SOCKET").
  DescriptorLink(int in_fd, int out_fd, std::string name, bool telnet);
  ~DescriptorLink() override;
  DescriptorLink(const DescriptorLink&) = delete;
  DescriptorLink& operator=(const DescriptorLink&) = delete;

  void Write(std::string_view bytes) override;
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  bool Carrier() override;
  void Close() override;
  bool SpeaksTelnet() override { return telnet_; }
  std::string Name() override { return name_; }
  void LimitWrites(double seconds) override { write_limit_seconds_ = seconds; }
  // The descriptor the door reads the caller from (for poll).
  int in_fd() const { return in_.fd; }

 private:
  // One direction of the line: the inherited descriptor, or a non-blocking one of the door's own
  // on the same file, and whether to restore the inherited one's flags.
  struct End {
    int fd = -1;
    bool own = false;         // opened here; closed at the end
    int restore_flags = -1;   // the inherited descriptor's flags to give back, or -1
    bool socket = false;      // read and written with recv()/send(), never blocking
  };
  static End OpenEnd(int fd, int access);
  static void CloseEnd(End& end);
  [[noreturn]] void LostCarrier(const std::string& why);
  // Waits until the caller's output takes bytes again; false when the wait ran out.
  bool WaitForRoom(double give_up_at);

  End in_;
  End out_;
  std::string name_;
  bool telnet_;
  bool carrier_ = true;
  double write_limit_seconds_ = 0;  // a whole write's longest time; 0 for none
};

// True when `fd` is an open descriptor of a connected stream socket.
bool IsSocket(int fd);

// What descriptor `handle` is, in a few words: "a connected socket", "a listening socket", "an
// unconnected socket", "a datagram socket", "a terminal", "a pipe", "a file", "not open".
std::string DescribeDescriptor(long handle);

// Why the caller's line at `fd` is gone, from what poll() said of it ("closed by the caller" for
// an end of its data, close or half-close; "reset by the caller"); empty while it is still there.
std::string LineGoneCause(int fd, short revents);

}  // namespace corvreel::linux_platform
