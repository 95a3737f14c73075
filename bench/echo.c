/* The least a door can do with a caller's key: read it and send it back. The baseline that
   bench/ratios.py times the door's answers against, on the same kind of line: a socket handed
   over by number (echo FD), or standard I/O on a pseudo-terminal, put in raw mode (echo). */
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const int in = argc > 1 ? atoi(argv[1]) : STDIN_FILENO;
  const int out = argc > 1 ? in : STDOUT_FILENO;
  struct termios raw;
  if (tcgetattr(in, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
  }
  char key[256];
  for (;;) {
    const ssize_t got = read(in, key, sizeof key);
    if (got <= 0) return 0;
    if (write(out, key, (size_t)got) != got) return 1;
  }
}
