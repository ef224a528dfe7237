// The analyser's answer as the client takes it: any bytes, as the answer to the request they
// name (to getRun when they name none). The decoder must refuse them or accept them without
// crashing, hanging or allocating past its caps; what it accepts survives a round trip, sent
// plain or compressed; and the message object raises nothing but the link's own errors.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analyser/AnalyserErrors.h"
#include "analyser/Remoting.h"
#include "analyser/WireFormat.h"

using namespace zoki;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wire::TMessage m;
  bool decoded = false;
  try {
    m = wire::Decode(bytes);
    decoded = true;
  } catch (const EMessageError&) {
  }
  if (decoded) {
    if (!(wire::Decode(wire::Encode(m)) == m)) std::abort();
    if (!(wire::Decode(wire::Encode(m, 0)) == m)) std::abort();
  }

  TBinMessage message;
  if (decoded && m.kind == wire::TKind::Response) {
    message.InitializeRequest(m.library, m.service, m.operation);
  } else {
    message.InitializeRequest("NewLibrary", "NewService", "getRun");
  }
  try {
    message.TakeAnswer(bytes);
  } catch (const EAnalyserError&) {
    return 0;
  }
  for (const wire::TType type : {wire::TType::Boolean, wire::TType::Integer, wire::TType::Int64,
                                 wire::TType::Double, wire::TType::String,
                                 wire::TType::AnsiString}) {
    try {
      const wire::TValue v = message.Read("Result", type);
      if (v.type != type) std::abort();
    } catch (const EAnalyserError&) {
    }
  }
  try {
    message.ExpectNoValues();
  } catch (const EAnalyserError&) {
  }
  return 0;
}
