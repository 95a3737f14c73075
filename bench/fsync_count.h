// Every fsync of a bench program, counted: the program is linked with -Wl,--wrap=fsync, so that
// each call reaches __wrap_fsync, which counts it and passes it on. Included once per program.
#pragma once

namespace {
long flushes = 0;  // fsync calls so far
}
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  ++flushes;
  return __real_fsync(fd);
}
