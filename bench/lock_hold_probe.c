/* How long each door holds the player file's lock, as the kernel sees it: loaded into the door
   with LD_PRELOAD by bench/crowd.py, it notes when an exclusive lock on the first byte of the
   lock file (the file whose device and inode CROWD_LOCK_FILE gives as "DEV:INO") is taken and
   when the descriptor holding it is closed, which lets it go, and counts the flushes to disk
   (fsync, fdatasync) made in between. Each hold is appended to the file CROWD_HOLDS names as one
   line, "PID TAKEN LET_GO FLUSHES" (monotonic-clock nanoseconds), written after the lock is let
   go so that the note costs the hold nothing.

   The door's own code is untouched: the probe stands between it and the C library's fcntl,
   close, fsync and fdatasync, and passes every call through. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int held_fd = -1;   /* the descriptor holding the lock, or -1 */
static long long taken_ns; /* when it was taken */
static int flushes;        /* flushes to disk while it was held */

static long long Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static int IsLockFile(int fd) {
  const char* wanted = getenv("CROWD_LOCK_FILE");
  struct stat info;
  if (wanted == NULL || fstat(fd, &info) != 0) return 0;
  char mine[64];
  snprintf(mine, sizeof mine, "%llu:%llu", (unsigned long long)info.st_dev,
           (unsigned long long)info.st_ino);
  return strcmp(wanted, mine) == 0;
}

static void Note(long long let_go) {
  const char* path = getenv("CROWD_HOLDS");
  if (path == NULL) return;
  const int out = (int)syscall(SYS_open, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) return;
  char line[96];
  const int length =
      snprintf(line, sizeof line, "%d %lld %lld %d\n", (int)getpid(), taken_ns, let_go, flushes);
  (void)!write(out, line, (size_t)length);
  syscall(SYS_close, out);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const int result = (int)syscall(SYS_fcntl, fd, command, argument);
  if (result == 0 && (command == F_OFD_SETLK || command == F_SETLK)) {
    const struct flock* region = argument;
    if (region->l_type == F_WRLCK && region->l_start == 0 && region->l_len == 1 && IsLockFile(fd)) {
      held_fd = fd;
      flushes = 0;
      taken_ns = Now();
    }
  }
  return result;
}

int close(int fd) {
  const int result = (int)syscall(SYS_close, fd);
  if (fd == held_fd) {
    const long long let_go = Now();
    held_fd = -1;
    Note(let_go);
  }
  return result;
}

int fsync(int fd) {
  if (held_fd >= 0) ++flushes;
  return (int)syscall(SYS_fsync, fd);
}

int fdatasync(int fd) {
  if (held_fd >= 0) ++flushes;
  return (int)syscall(SYS_fdatasync, fd);
}
