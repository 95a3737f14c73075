// The door takes no telnet compression, so it carries no compressor: these stand where libtelnet
// looks for zlib, and refuse. Starting a stream either way fails at once, before any byte is
// compressed or inflated; libtelnet then reports an error, which the door ignores, and goes on
// reading and sending plain telnet.
#include <zlib.h>

extern "C" {

int inflateInit_(z_streamp, const char*, int) {
  return Z_VERSION_ERROR;
}
int deflateInit_(z_streamp, int, const char*, int) {
  return Z_VERSION_ERROR;
}
// Never reached: no stream is ever started.
int inflate(z_streamp, int) {
  return Z_STREAM_ERROR;
}
int deflate(z_streamp, int) {
  return Z_STREAM_ERROR;
}
int inflateEnd(z_streamp) {
  return Z_STREAM_ERROR;
}
int deflateEnd(z_streamp) {
  return Z_STREAM_ERROR;
}
const char* zError(int) {
  return "telnet compression is not offered";
}

}  // extern "C"
