// This process and the machine's others on Linux: getpid, kill with no signal, the effective user
// and group.
#pragma once

#include "platform/processes.h"

namespace corvreel::linux_platform {

class LinuxProcesses : public Processes {
 public:
  long OwnId() override;
  bool Running(long id) override;
  unsigned UserId() override;
  unsigned GroupId() override;
};

}  // namespace corvreel::linux_platform
