/* Start-up as a caller sees it, with nothing of the measuring program's own in it: opens a new
   pseudo-terminal, then starts the clock, forks and execs PROGRAM with the terminal as its
   standard input, output and error (and controlling terminal), and stops the clock at the first
   byte that comes on the line. The terminal is made before the clock starts, as a BBS has the
   caller's line before it starts a door; made inside the timed part, it added the same ~0.6 ms
   to the door and to its baseline and flattered their ratio. Runs it ROUNDS times and prints
   each time in microseconds, one a line; the program is killed once its first byte is in.
   bench/ratios.py runs it for the door and for /bin/echo alike, in turns.

     bench_first_byte ROUNDS PROGRAM [ARGUMENT ...]                                         */
#define _GNU_SOURCE
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Seconds from the fork to the first byte on the line; negative when none came in 10 s. */
static double FirstByte(char** program) {
  int line = -1, terminal = -1;
  if (openpty(&line, &terminal, NULL, NULL, NULL) != 0) return -1;
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(line);
    if (login_tty(terminal) != 0) _exit(126);
    execv(program[0], program);
    _exit(127);
  }
  struct pollfd ready = {line, POLLIN, 0};
  double seconds = -1;
  char byte;
  if (poll(&ready, 1, 10000) == 1 && read(line, &byte, 1) == 1) seconds = Now() - start;
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  close(terminal);
  close(line);
  return seconds;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bench_first_byte ROUNDS PROGRAM [ARGUMENT ...]\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  for (int round = 0; round < rounds; ++round) {
    const double seconds = FirstByte(argv + 2);
    if (seconds < 0) {
      fprintf(stderr, "bench_first_byte: no byte from %s\n", argv[2]);
      return 1;
    }
    printf("%.1f\n", seconds * 1e6);
  }
  return 0;
}
