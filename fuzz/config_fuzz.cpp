// Feeds arbitrary bytes to the configuration reader as CORVREEL.CFG: it must neither crash nor
// read out of bounds, and the values it gives must be what the door and --check rely on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/config.h"
#include "terminal/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const corvreel::ConfigValues values = corvreel::ParseConfig(bytes);
  // Every number is finite (a value too large to hold reads as 0), the port address is upper
  // case, and the count of lines is the text's.
  for (float number : {values.MinutesAllowed, values.TurnsPerDay, values.ConfigValue4}) {
    if (!std::isfinite(number)) std::abort();
  }
  if (values.PortAddress != corvreel::Upper(values.PortAddress)) std::abort();
  if (values.lines != corvreel::TextFileLines(bytes).size()) std::abort();
  (void)corvreel::IrqOutOfRange(values.IrqSpec);
  return 0;
}
