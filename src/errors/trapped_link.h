// The caller's line as the error trap keeps it. Every failure of the line is judged first
// (platform/caller_gone.h): a hang-up is never written again. A device time-out or a device
// error is then written again by the trap's rules, from the first byte the line did not take,
// so that nothing reaches the caller twice: a few times in a run, each with the local beep, a
// device error reported as it happens. Once the trap has taken over the end of the program
// (StopRetrying), nothing is written again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/link_opener.h"
#include "terminal/door.h"

namespace corvreel {

// Writes to the caller's line retried per run: device time-outs, and device errors (each of
// these reported as it happens).
inline constexpr int kDeviceTimeoutRetries = 5;
inline constexpr int kDeviceErrorRetries = 5;

class TrappedLink : public Link {
 public:
  TrappedLink(Door& door, Link& line) : door_(door), line_(line) {}

  void Write(std::string_view bytes) override;
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void LimitWrites(double seconds) override { line_.LimitWrites(seconds); }
  bool Carrier() override { return line_.Carrier(); }
  int ModemStatus() override { return line_.ModemStatus(); }
  void Close() override { line_.Close(); }
  bool SpeaksTelnet() override { return line_.SpeaksTelnet(); }
  std::string Name() override { return line_.Name(); }
  std::optional<WindowSize> TakeWindowSize() override { return line_.TakeWindowSize(); }

  // The trap has taken over: a failure of the line is final from now on.
  void StopRetrying() { retrying_ = false; }

 private:
  // True when the failed write is to be made again; beeps, counts and reports as the trap does.
  bool Retry(const Failure& failure);
  // Runs a read of the line, its failure judged on the way out.
  template <typename Step>
  auto Judged(const Step& step);

  Door& door_;
  Link& line_;
  bool retrying_ = true;
  int device_errors_ = 0;
};

// Opens the caller's line through the platform's opener and hands the game the trap's line.
class TrappedLinks : public LinkOpener {
 public:
  TrappedLinks(Door& door, LinkOpener& opener) : door_(door), opener_(opener) {}
  Link& Open(const LinkRequest& request, std::vector<std::string>& notes) override;
  // The trap has taken over: nothing is written again.
  void StopRetrying();

 private:
  Door& door_;
  LinkOpener& opener_;
  std::optional<TrappedLink> line_;
};

}  // namespace corvreel
