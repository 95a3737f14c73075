// The caller on descriptors the door inherited from the BBS: its standard input and output, as
// most packages run a native door, or a connected socket handed over in DOOR32.SYS. The end of
// the stream, a reset or a failed write is a lost carrier at once: nothing comes back on such a
// line. A normal end leaves the connection to the BBS, open.
//
// Nothing on this line blocks: reads take what has arrived. A write the caller does not take is
// judged by what the line can tell: on a TCP connection the caller is there while its side still
// acknowledges (a slow reader is kept up to the visit's last moment) and gone once it has left
// the door's data or window probes unanswered for PeerWatch's bound; on any other line, the
// modem's 7-second wait without progress. The door's own descriptors for the line are
// non-blocking; the BBS's are left as they were, its socket's options given back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_gone.h"
#include "platform/linux/tcp_line.h"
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
  // Where a stalled write learns of the caller's side: the system's facts of a TCP line, unless
  // a test tells its own. Unset on a line that is not TCP.
  std::function<std::optional<PeerFacts>()> peer_facts;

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
  [[noreturn]] void LostCarrier(GoneCause cause, int error_number = 0);
  // Waits until the caller's output takes bytes again, from a stall that began at
  // `stalled_since`, never past `last_moment` (0 for none); throws once the caller is gone.
  void WaitForRoom(double stalled_since, double last_moment);

  End in_;
  End out_;
  std::string name_;
  bool telnet_;
  bool carrier_ = true;
  double write_limit_seconds_ = 0;  // a whole write's longest time; 0 for none
  std::optional<TcpLine> tcp_;      // the line as a TCP connection, when it is one
};

// True when `fd` is an open descriptor of a connected stream socket.
bool IsSocket(int fd);

// What descriptor `handle` is, in a few words: "a connected socket", "a listening socket", "an
// unconnected socket", "a datagram socket", "a terminal", "a pipe", "a file", "not open".
std::string DescribeDescriptor(long handle);

// Why the caller's line at `fd` is gone, from what poll() said of it (closed for an end of its
// data, close or half-close; reset; vanished when the system gave up on a silent peer), with the
// system's error number where it gave one; empty while the line is still there.
struct LineGone {
  GoneCause cause;
  int error_number = 0;
};
std::optional<LineGone> LineGoneCause(int fd, short revents);

// The cause of a failed read or write of the caller's line, by its errno.
GoneCause CauseOfError(int error_number);

}  // namespace corvreel::linux_platform
