/* A pseudo-terminal with a modem's lines: loaded into the door with LD_PRELOAD by
   bench/carrier_drop.py, it answers TIOCMGET on the terminal MODEM_LINES_DEVICE names as a modem
   on a serial port would: carrier detect, data-set-ready and clear-to-send up, until the file
   MODEM_LINES_CONTROL names exists; from then on the carrier is down, data-set-ready and
   clear-to-send still up, as a modem shows a caller who hung up. Without it a pseudo-terminal
   has no modem lines at all (TIOCMGET fails).

   The door's own code is untouched: the shim stands between it and the C library's ioctl and
   passes every other call through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

static int (*real_ioctl)(int, unsigned long, ...);

/* Whether `fd` is the terminal MODEM_LINES_DEVICE names. */
static int IsTheLine(int fd) {
  static dev_t line;
  static int known = -1; /* -1 not looked up yet, 0 no such device, 1 `line` holds it */
  if (known < 0) {
    const char* device = getenv("MODEM_LINES_DEVICE");
    struct stat named;
    known = device != NULL && stat(device, &named) == 0 && S_ISCHR(named.st_mode);
    if (known) line = named.st_rdev;
  }
  struct stat mine;
  return known && fstat(fd, &mine) == 0 && S_ISCHR(mine.st_mode) && mine.st_rdev == line;
}

static int CarrierDown(void) {
  const char* control = getenv("MODEM_LINES_CONTROL");
  return control != NULL && access(control, F_OK) == 0;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCMGET && IsTheLine(fd)) {
    *(int*)argument =
        TIOCM_DTR | TIOCM_RTS | TIOCM_DSR | TIOCM_CTS | (CarrierDown() ? 0 : TIOCM_CD);
    return 0;
  }
  /* POSIX's way to take a function from dlsym without a cast from an object pointer. */
  if (real_ioctl == NULL) *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl");
  return real_ioctl(fd, request, argument);
}
