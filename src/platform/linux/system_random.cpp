/*
 * Fractions are drawn from a block of getrandom words, refilled whenever all of its words have
 * been used; short fills and EINTR continue the filling.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

double SystemRandom::NextFraction() {
  if (next_ == block_.size()) {
    auto* bytes = reinterpret_cast<unsigned char*>(block_.data());
    std::size_t got = 0;
    while (got < sizeof block_) {
      const ssize_t done = getrandom(bytes + got, sizeof block_ - got, 0);
      if (done > 0) {
        got += static_cast<std::size_t>(done);
      } else if (done < 0 && errno != EINTR) {
        ThrowErrno(errno, "RANDOM");
      }
    }
    next_ = 0;
  }
  // The next word, shifted right one bit and divided by 2^31, is a whole number of 2^-31.
  return static_cast<double>(block_[next_++] >> 1) / 2147483648.0;
}

}  // namespace corvreel::linux_platform
