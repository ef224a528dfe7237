// Fuzz target for the analyser simulator's reading of HTTP requests: any bytes from a connection,
// whole and cut into pieces of any size. Checks that the pieces a connection happens to deliver
// never change what is read (the same requests, the same refusal), that a body is what its
// Content-Length says and no longer than a message may be, that what waits in the reader stays
// bounded, and hands every request for the service to the message decoder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/AnalyserErrors.h"
#include "analyser/WireFormat.h"
#include "tools/SimHttp.h"

using namespace zoki;
using namespace zoki::sim;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// One thing the reader said: a request, or the refusal that ends the connection.
struct TOutcome {
  bool refused = false;
  int status = 0;
  THttpRequest request;
  bool operator==(const TOutcome& o) const {
    const THttpRequest &a = request, &b = o.request;
    return refused == o.refused && status == o.status && a.method == b.method &&
           a.target == b.target && a.body == b.body && a.keepOpen == b.keepOpen &&
           a.hasUserAgent == b.hasUserAgent && a.userAgent == b.userAgent;
  }
};

// Takes what the reader can give now; true once it refused.
bool Drain(THttpRequestReader& reader, std::vector<TOutcome>& out, std::size_t lastPiece) {
  for (;;) {
    TOutcome o;
    switch (reader.Next(o.request)) {
      case THttpRequestReader::TResult::NeedMore:
        // A head waits for its end, a body for its bytes: never more than both can hold, and the
        // piece that has just come.
        check(reader.Buffered() <= kMaxHttpHeader + 4 + wire::kMaxMessage + lastPiece);
        return false;
      case THttpRequestReader::TResult::Request:
        check(o.request.body.size() <= wire::kMaxMessage);
        out.push_back(o);
        break;
      case THttpRequestReader::TResult::Refused:
        o.refused = true;
        o.status = reader.Status();
        check(o.status >= 400 && o.status < 600 && !reader.Text().empty());
        out.push_back(o);
        return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  THttpRequestReader whole;
  whole.Append(bytes, size);
  std::vector<TOutcome> wholeOut;
  Drain(whole, wholeOut, size);

  // The same bytes in pieces of 1..64 bytes, the sizes taken from the bytes themselves.
  THttpRequestReader split;
  std::vector<TOutcome> splitOut;
  bool refused = false;
  for (std::size_t pos = 0, k = 0; pos < size && !refused; ++k) {
    const std::size_t piece = std::min<std::size_t>(size - pos, 1 + data[k % size] % 64);
    split.Append(bytes + pos, piece);
    pos += piece;
    refused = Drain(split, splitOut, piece);
  }
  check(splitOut == wholeOut);

  for (const TOutcome& o : wholeOut) {
    if (o.refused || o.request.method != "POST" || o.request.target != "/bin") continue;
    try {
      const wire::TMessage m = wire::Decode(o.request.body);
      check(wire::Decode(wire::Encode(m)) == m);
    } catch (const EMessageError&) {
    }
  }
  return 0;
}
