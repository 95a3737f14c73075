/* Start-up as a caller sees it, with nothing of the measuring program's own in it: opens a new
   pseudo-terminal, then starts the clock, forks and execs PROGRAM with the terminal as its
   standard input, output and error (and controlling terminal), and stops the clock at the first
   byte that comes on the line. The terminal is made before the clock starts, as a BBS has the
   caller's line before it starts a door; made inside the timed part, it added the same ~0.6 ms
   to the door and to its baseline and flattered their ratio. Runs it ROUNDS times and prints
   each time in microseconds, one a line; the program is killed once its first byte is in.
   bench/ratios.py runs it for the door and for /bin/echo alike, in turns.

   With --from-exec, the clock starts in the child just before its execve (the fork, the same
   for every program, is left out) and stops at the end of the first line on the line (its LF):
   the first screen's first line, as a caller reads it.

     bench_first_byte [--from-exec] ROUNDS PROGRAM [ARGUMENT ...]                           */
#define _GNU_SOURCE
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Seconds from the fork (or, `from_exec`, from the child's execve) to the first byte (or the
   end of the first line) on the line; negative when none came in 10 s. */
static double FirstByte(char** program, int from_exec) {
  int line = -1, terminal = -1;
  if (openpty(&line, &terminal, NULL, NULL, NULL) != 0) return -1;
  /* The child's stamp, in memory both sides share. */
  double* exec_stamp =
      mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (exec_stamp == MAP_FAILED) return -1;
  *exec_stamp = -1;
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(line);
    if (login_tty(terminal) != 0) _exit(126);
    *exec_stamp = Now();
    execv(program[0], program);
    _exit(127);
  }
  struct pollfd ready = {line, POLLIN, 0};
  const double until = start + 10;
  double seconds = -1;
  char bytes[4096];
  for (;;) {
    const double left = until - Now();
    if (left <= 0 || poll(&ready, 1, (int)(left * 1000) + 1) != 1) break;
    const ssize_t got = read(line, bytes, from_exec ? sizeof bytes : 1);
    if (got <= 0) break;
    if (!from_exec || memchr(bytes, '\n', (size_t)got) != NULL) {
      seconds = Now() - (from_exec ? *exec_stamp : start);
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  munmap(exec_stamp, sizeof(double));
  close(terminal);
  close(line);
  return seconds;
}

int main(int argc, char** argv) {
  const int from_exec = argc > 1 && strcmp(argv[1], "--from-exec") == 0;
  argv += from_exec;
  argc -= from_exec;
  if (argc < 3) {
    fprintf(stderr, "usage: bench_first_byte [--from-exec] ROUNDS PROGRAM [ARGUMENT ...]\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  for (int round = 0; round < rounds; ++round) {
    const double seconds = FirstByte(argv + 2, from_exec);
    if (seconds < 0) {
      fprintf(stderr, "bench_first_byte: nothing from %s\n", argv[2]);
      return 1;
    }
    printf("%.1f\n", seconds * 1e6);
  }
  return 0;
}
