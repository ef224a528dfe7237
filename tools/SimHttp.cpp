/*
 * Splits one connection's bytes into HTTP requests. Next looks for the blank line that ends a
 * head, parses the request line and the few headers it acts on, then waits until Content-Length
 * body bytes are buffered before handing the request out and erasing it from the buffer. Every
 * refusal goes through refuse, which records a status and text; that status stays set, so each
 * later Next returns Refused without reading further.
 */
#include "tools/SimHttp.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "analyser/WireFormat.h"

namespace zoki::sim {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A string of only blanks and tabs comes back empty; otherwise the span from the first to the last
// non-blank character is kept.
std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

THttpRequestReader::TResult THttpRequestReader::refuse(int status, const char* text) {
  status_ = status;
  text_ = text;
  return TResult::Refused;
}

THttpRequestReader::TResult THttpRequestReader::Next(THttpRequest& request) {
  // A refusal is final for the connection: nothing buffered after it is parsed.
  if (status_ != 0) return TResult::Refused;
  request = THttpRequest();
  // The limit is the head's, however the connection delivers it: a head that came whole in one
  // read is held to it, and one still coming is refused only once no end can keep it within (an
  // end begun inside the limit lies within its first four bytes past it).
  const std::size_t headerEnd = buf_.find("\r\n\r\n");
  if (headerEnd == std::string::npos) {
    // With the 16384-byte limit, an end "\r\n\r\n" starting at offset 16384 or earlier fits inside
    // the first 16388 bytes, so a buffer that long with no end found can only hold a head past the
    // limit.
    if (buf_.size() >= kMaxHttpHeader + 4) return refuse(431, "header too large");
    return TResult::NeedMore;
  }
  if (headerEnd > kMaxHttpHeader) return refuse(431, "header too large");
  const std::string header = buf_.substr(0, headerEnd);

  std::size_t lineEnd = header.find("\r\n");
  const std::string requestLine = header.substr(0, lineEnd);
  {
    const std::size_t a = requestLine.find(' ');
    // With no first space, b stays npos and the line is refused, so a and b are both valid below.
    const std::size_t b = a == std::string::npos ? a : requestLine.find(' ', a + 1);
    if (b == std::string::npos) return refuse(400, "bad request line");
    request.method = requestLine.substr(0, a);
    request.target = requestLine.substr(a + 1, b - a - 1);
  }
  long long contentLength = -1;
  bool chunked = false;
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = header.find("\r\n", start);
    const std::string line =
        header.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const std::size_t colon = line.find(':');
    // Header lines without a colon are skipped rather than refused.
    if (colon == std::string::npos) continue;
    const std::string name = lower(trim(line.substr(0, colon)));
    const std::string value = trim(line.substr(colon + 1));
    if (name == "content-length") {
      try {
        // stoll takes leading digits, so "12abc" reads as 12; a value with no number becomes -2,
        // which is refused below just like a missing or negative length.
        contentLength = std::stoll(value);
      } catch (const std::exception&) {
        contentLength = -2;
      }
    } else if (name == "connection") {
      if (lower(value) == "close") request.keepOpen = false;
    } else if (name == "user-agent") {
      request.hasUserAgent = true;
      request.userAgent = value;
    } else if (name == "transfer-encoding") {
      chunked = true;
    }
  }
  if (chunked) return refuse(501, "chunked requests are not supported");
  // A missing length gets 411 on a POST and 405 on any other method, so a bodiless request without
  // Content-Length never reaches the method check in serve.
  if (contentLength < 0)
    return refuse(request.method == "POST" ? 411 : 405, "a POST with a length is expected");
  if (static_cast<unsigned long long>(contentLength) > wire::kMaxMessage)
    return refuse(413, "request too large");
  const std::size_t length = static_cast<std::size_t>(contentLength);
  const std::size_t bodyStart = headerEnd + 4;
  // The body is not whole yet; the head is parsed again on the next call, since nothing is erased
  // until a request is complete.
  if (buf_.size() - bodyStart < length) return TResult::NeedMore;
  request.body = buf_.substr(bodyStart, length);
  // Bytes past this body, such as a pipelined next request, stay buffered for the next call.
  buf_.erase(0, bodyStart + length);
  return TResult::Request;
}

}  // namespace zoki::sim
