// The caller on descriptors the door inherited from the BBS: its standard input and output, as
// most packages run a native door, or a connected socket handed over in DOOR32.SYS. The end of
// the stream, a reset or a failed write is the caller gone at once: nothing comes back on such a
// line. A normal end leaves the connection to the BBS, open.
//
// Nothing on this line blocks: reads take what has arrived. Output the caller does not take is
// judged by what the line can tell. On a TCP connection the caller is there while its side still
// answers (a slow reader is kept up to the visit's last moment, a stopped one that still answers
// the window probes too) and gone once it has left the system's asking again unanswered for
// PeerWatch's bound, found whether the door is writing, pausing or waiting for a key: after each
// write the waiter wakes now and then to ask, while anything waits for the caller's side. On any
// other line, the modem's 7-second wait without progress. The door's own descriptors for the
// line are non-blocking; the BBS's are left as they were, its socket's options given back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/caller_line.h"
#include "platform/linux/tcp_line.h"

namespace corvreel::linux_platform {

class DescriptorLink : public CallerLine {
 public:
  // `name` is how failure reports and the status line call the line ("STDIO", "SOCKET").
  DescriptorLink(int in_fd, int out_fd, std::string name, bool telnet);
  ~DescriptorLink() override;
  DescriptorLink(const DescriptorLink&) = delete;
  DescriptorLink& operator=(const DescriptorLink&) = delete;

  bool Carrier() override;
  void Close() override;
  bool SpeaksTelnet() override { return telnet_; }
  std::string Name() override { return name(); }
  // The descriptor the door reads the caller from (for poll).
  int WatchFd() const override { return in_.fd; }
  double NextLookIn() override;
  // Where the line learns of the caller's side: the system's facts of a TCP line, unless a test
  // tells its own. Unset on a line that is not TCP.
  std::function<std::optional<PeerFacts>()> peer_facts;

 protected:
  ssize_t WriteSome(std::string_view bytes) override;
  ssize_t ReadSome(char* into, std::size_t n) override;
  void WaitForRoom(double last_moment) override;
  void LookAtFarSide() override;

 private:
  // One direction of the line: the inherited descriptor, or a non-blocking one of the door's own
  // on the same file, and whether to restore the inherited one's flags.
  struct End {
    int fd = -1;
    bool own = false;        // opened here; closed at the end
    int restore_flags = -1;  // the inherited descriptor's flags to give back, or -1
    bool socket = false;     // read and written with recv()/send(), never blocking
  };
  static End OpenEnd(int fd, int access);
  static void CloseEnd(End& end);
  // Asks the caller's side now: throws once it went silent; sets when to ask next. False when
  // the system will not say.
  bool AskFarSide(double now);

  End in_;
  End out_;
  bool telnet_;
  std::optional<TcpLine> tcp_;  // the line as a TCP connection, when it is one
  PeerWatch peer_;              // the caller's side, as seen over the whole visit
  double look_at_ = -1;         // when to ask the caller's side next; negative for not
};

// True when `fd` is an open descriptor of a connected stream socket.
bool IsSocket(int fd);

// What descriptor `handle` is, in a few words: "a connected socket", "a listening socket", "an
// unconnected socket", "a datagram socket", "a terminal", "a pipe", "a file", "not open".
std::string DescribeDescriptor(long handle);

}  // namespace corvreel::linux_platform
