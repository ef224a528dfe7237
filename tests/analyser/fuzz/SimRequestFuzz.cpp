// A request as the analyser simulator takes it off the wire: any bytes. Whatever decodes is
// handled by a fresh simulator, whose answer is a response to that very operation or an exception
// message, and goes back on the wire; refused, a request is answered just as well.
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analyser/AnalyserErrors.h"
#include "analyser/WireFormat.h"
#include "tools/AnalyserSim.h"

using namespace zoki;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkAnswer(const wire::TMessage& request, const wire::TMessage& answer) {
  if (answer.kind == wire::TKind::Response) {
    check(answer.library == request.library && answer.service == request.service &&
          answer.operation == request.operation);
    check(answer.params.size() <= 1);
  } else {
    check(answer.kind == wire::TKind::Exception);
  }
  check(wire::Decode(wire::Encode(answer)) == answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QTemporaryDir dir;
  wire::TMessage request;
  try {
    request = wire::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EMessageError&) {
    return 0;
  }
  sim::TSimOptions o;
  o.folder = dir.path().toStdString();
  o.frameMs = 1 << 30;  // a frame never ends by itself, so no frame files are written
  sim::TAnalyserSim analyser(o);
  checkAnswer(request, analyser.Handle(request));
  checkAnswer(request, analyser.Handle(request, true));
  return 0;
}
