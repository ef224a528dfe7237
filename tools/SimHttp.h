#pragma once
// The analyser simulator's reading of HTTP/1.1 requests, apart from its sockets: the bytes of one
// connection go in as they arrive, whole requests come out (request line, header lines, a body of
// Content-Length bytes), or the reason the connection is to be answered with an error and closed.
#include <cstddef>
#include <string>

namespace zoki::sim {

// A request's head is at most this long; a longer one is refused (431).
inline constexpr std::size_t kMaxHttpHeader = 16 * 1024;

struct THttpRequest {
  std::string method, target, body;
  // False when the client said "Connection: close".
  bool keepOpen = true;
  // The last "User-Agent" header, when the request had one.
  bool hasUserAgent = false;
  std::string userAgent;
};

class THttpRequestReader {
 public:
  enum class TResult {
    NeedMore,  // no whole request yet: append more bytes
    Request,   // a request was taken off the bytes
    Refused,   // answer Status() and Text(), then close the connection
  };

  void Append(const char* data, std::size_t size) { buf_.append(data, size); }
  // The next request off the bytes appended so far. A refused request's head is in `request` as
  // far as it was read (its User-Agent among it); nothing is read after a refusal.
  TResult Next(THttpRequest& request);

  int Status() const { return status_; }
  const std::string& Text() const { return text_; }
  // Bytes held: a head not yet ended, a body not yet whole, or what follows a request.
  std::size_t Buffered() const { return buf_.size(); }

 private:
  TResult refuse(int status, const char* text);

  std::string buf_;
  int status_ = 0;
  std::string text_;
};

}  // namespace zoki::sim
