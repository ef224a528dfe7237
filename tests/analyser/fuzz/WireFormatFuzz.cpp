// libFuzzer target for the analyser message decoder: no input may crash it, hang it or make it
// allocate beyond its caps, and whatever it accepts must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analyser/AnalyserErrors.h"
#include "analyser/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zoki::wire;
  TMessage m;
  try {
    m = Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zoki::EMessageError&) {
    return 0;
  }
  if (!(Decode(Encode(m)) == m)) std::abort();
  return 0;
}
