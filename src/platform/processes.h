// This process, the machine's other processes, and the user it runs as: what the league asks of
// a mailer's lock file (which process holds it, and whether that process still runs) and the
// check asks of the mailer's account. The program installs the Linux answers
// (platform/linux/linux_processes.h) before anything else; a test installs the fake's
// (platform/fake) or the Linux ones.
#pragma once

#include <stdexcept>

namespace corvreel {

class Processes {
 public:
  virtual ~Processes() = default;
  // This process's number.
  virtual long OwnId() = 0;
  // Whether a process of that number runs, this user's or another's.
  virtual bool Running(long id) = 0;
  // The user this process acts as, and the group its new files get where no setgid folder
  // gives its own.
  virtual unsigned UserId() = 0;
  virtual unsigned GroupId() = 0;
};

namespace processes_detail {
inline Processes*& Installed() {
  static Processes* installed = nullptr;
  return installed;
}
}  // namespace processes_detail

// Makes `processes` (kept by reference, not owned) the answers for the rest of the run, or until
// the next call.
inline void UseProcesses(Processes& processes) {
  processes_detail::Installed() = &processes;
}

// Installs `processes` while it lives and then puts back what was installed before: a test's own.
class UsingProcesses {
 public:
  explicit UsingProcesses(Processes& processes) : before_(processes_detail::Installed()) {
    UseProcesses(processes);
  }
  ~UsingProcesses() { processes_detail::Installed() = before_; }
  UsingProcesses(const UsingProcesses&) = delete;
  UsingProcesses& operator=(const UsingProcesses&) = delete;

 private:
  Processes* before_;
};

// The answers installed; a program that asks before it installed any has a fault of its own.
inline Processes& TheProcesses() {
  Processes* installed = processes_detail::Installed();
  if (installed == nullptr) throw std::logic_error("no Processes installed (UseProcesses)");
  return *installed;
}

}  // namespace corvreel
