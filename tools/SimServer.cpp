// The simulator's HTTP side: a small HTTP/1.1 server with keep-alive, one thread per connection,
// at most TSimOptions::maxConnections at a time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "analyser/AnalyserErrors.h"
#include "tools/AnalyserSim.h"
#include "tools/SimHttp.h"

namespace zoki::sim {

using wire::TKind;
using wire::TMessage;
using wire::TValue;

namespace {

// A kept-alive connection with nothing to do for this long is closed.
constexpr int kIdleMs = 60 * 1000;

// Loops until every byte is written; MSG_NOSIGNAL turns a closed peer into an error return instead
// of SIGPIPE, EINTR is retried, and a zero or failed send gives false.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sendAll(int fd, const std::string& s) { return sendAll(fd, s.data(), s.size()); }

// Statuses not listed get the generic reason "Error".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

// Content-Length is whatever length the caller passes, not the size of what is sent afterwards;
// the CloseMidReply and Huge faults rely on this to announce more than they send.
std::string head(int status, const char* type, std::size_t length, bool keepOpen) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
         "\r\nServer: zoki-analyser-sim\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(length) +
         (keepOpen ? "\r\nConnection: keep-alive" : "\r\nConnection: close") + "\r\n\r\n";
}

// Head and body go out as one buffer through a single sendAll.
bool reply(int fd, int status, const char* type, const std::string& body, bool keepOpen) {
  return sendAll(fd, head(status, type, body.size(), keepOpen) + body);
}

// Closes a connection whose request may still be unread: closing with unread bytes would reset
// the connection and could destroy the answer before the client reads it. So the sending side is
// shut first and what the client sent is drained for a short, bounded while.
void closeAfterReply(int fd) {
  ::shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  char sink[4096];
  // Draining ends at whichever comes first: 200 ms, 64 KiB read, a poll time-out, end of stream or
  // a read error.
  for (std::size_t drained = 0; drained < 64 * 1024;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Overwrites four existing bytes little-endian, so the string must already hold at least at + 4
// bytes.
void putLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A compressed message that declares a small body but inflates to megabytes.
std::string compressionBomb(TKind kind) {
  // 8u << 20 is 8388608 zero bytes; they deflate to a tiny payload, while the field at offset 8 is
  // set to 1024 and the field at 12 to the deflated length.
  const std::string zeros(8u << 20, '\0');
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()),
            static_cast<uLong>(zeros.size()), Z_BEST_COMPRESSION);
  z.resize(size);
  std::string m(wire::kMagic, sizeof wire::kMagic);
  m += static_cast<char>(wire::kVersion);
  m += static_cast<char>(kind);
  m += static_cast<char>(wire::kFlagCompressed);
  m += '\0';
  m.append(8, '\0');
  putLE32(m, 8, 1024);
  putLE32(m, 12, static_cast<std::uint32_t>(z.size()));
  return m + z;
}

TMessage scriptedException(const std::string& op) {
  TMessage m;
  m.kind = TKind::Exception;
  m.exceptionClass = "EAnalyserSimFault";
  m.exceptionMessage = "scripted failure of " + op;
  return m;
}

}  // namespace

TAnalyserSimServer::TAnalyserSimServer(const TSimOptions& options)
    : sim(options), options_(options) {}

TAnalyserSimServer::~TAnalyserSimServer() { Stop(); }

void TAnalyserSimServer::SetBeforeAnswer(std::function<void(const std::string&)> hook) {
  const std::lock_guard lock(hookMutex_);
  beforeAnswer_ = std::move(hook);
}

std::string TAnalyserSimServer::LastUserAgent() const {
  std::lock_guard lock(agentMutex_);
  return userAgent_;
}

std::string TAnalyserSimServer::URL() const {
  return "http://" + options_.host + ":" + std::to_string(port_) + options_.path;
}

void TAnalyserSimServer::Start() {
  // Calling Start again while listening does nothing.
  if (listenFd_ >= 0) return;
  stopping_ = false;
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(options_.port);
  if (::inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1) {
    // Each failure path runs Stop first, so the pipe and socket opened so far are closed before
    // the throw.
    Stop();
    throw std::runtime_error("not an IPv4 address: " + options_.host);
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    const std::string err = std::strerror(errno);
    Stop();
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port) + ": " + err);
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  // With port 0 the system picks the port; getsockname reads it back so URL reports the real one.
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

void TAnalyserSimServer::Stop() {
  stopping_ = true;
  {
    // Taking and releasing stopMutex_ after setting stopping_ means a thread in sleepUnlessStopped
    // is either already waiting or will see the flag, so the notify below cannot be missed.
    std::lock_guard lock(stopMutex_);
  }
  stopCv_.notify_all();
  if (wakePipe_[1] >= 0) {
    const char c = 'x';
    // A byte on the wake pipe ends the accept thread's poll, which waits with no time-out.
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  std::vector<TConnection> threads;
  {
    std::lock_guard lock(connMutex_);
    // Shutting the client sockets makes their poll and recv return, so the serve threads end; they
    // are joined after connMutex_ is released because each serve takes that mutex on its way out.
    for (int fd : clientFds_) ::shutdown(fd, SHUT_RDWR);
    threads.swap(clientThreads_);
  }
  for (TConnection& c : threads) c.thread.join();
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool TAnalyserSimServer::sleepUnlessStopped(int ms) {
  std::unique_lock lock(stopMutex_);
  // True when the whole time passed, false as soon as Stop was called.
  return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void TAnalyserSimServer::reapConnections() {
  // The caller holds connMutex_. Only threads whose done flag is set are joined, and that flag is
  // set as serve returns, so these joins do not block for long.
  for (auto it = clientThreads_.begin(); it != clientThreads_.end();) {
    if (*it->done) {
      it->thread.join();
      it = clientThreads_.erase(it);
    } else {
      ++it;
    }
  }
}

void TAnalyserSimServer::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A readable wake pipe or a stop request ends the loop before anything more is accepted.
    if (fds[1].revents || stopping_) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++connections_;
    std::lock_guard lock(connMutex_);
    // stopping_ is checked again under connMutex_, so no thread is added after Stop has swapped
    // out the list it will join.
    if (stopping_) {
      ::close(fd);
      return;
    }
    reapConnections();
    // The cap counts threads still running after finished ones were reaped; a rejected client gets
    // the 503 with Connection: close.
    if (clientThreads_.size() >= options_.maxConnections) {
      // Every connection holds a thread; past the cap a client is told so and let go at once.
      reply(fd, 503, "text/plain", "too many connections", false);
      closeAfterReply(fd);
      continue;
    }
    clientFds_.insert(fd);
    // The done flag is shared so the thread can set it while its entry in clientThreads_ may be
    // moved or swapped away.
    auto done = std::make_shared<std::atomic<bool>>(false);
    clientThreads_.push_back({std::thread([this, fd, done] {
                                serve(fd);
                                *done = true;
                              }),
                              done});
  }
}

void TAnalyserSimServer::serve(int fd) {
  THttpRequestReader reader;
  // Reads more for the reader; false on end of stream, error, idle time-out or stop.
  auto fill = [&]() {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, kIdleMs);
    // A poll time-out after kIdleMs, a poll error, or a stop request all end the connection.
    if (r <= 0 || stopping_) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    reader.Append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  for (;;) {
    THttpRequest request;
    const THttpRequestReader::TResult read = reader.Next(request);
    if (read == THttpRequestReader::TResult::NeedMore) {
      if (!fill()) break;
      continue;
    }
    // The User-Agent is recorded even for a request that is then refused, since Next fills the
    // head before refusing.
    if (request.hasUserAgent) {
      std::lock_guard agentLock(agentMutex_);
      userAgent_ = request.userAgent;
    }
    if (read == THttpRequestReader::TResult::Refused) {
      reply(fd, reader.Status(), "text/plain", reader.Text(), false);
      break;
    }
    bool keepOpen = request.keepOpen;
    if (request.method != "POST") {
      // The connection ends when the reply could not be sent or the client asked to close;
      // otherwise the next request is read.
      if (!reply(fd, 405, "text/plain", "POST only", keepOpen) || !keepOpen) break;
      continue;
    }
    if (request.target != options_.path) {
      if (!reply(fd, 404, "text/plain", "no service at " + request.target, keepOpen) || !keepOpen) break;
      continue;
    }
    // answer returns false when the connection must end, such as after a fault that cuts the reply
    // short or a stop during a delay.
    if (!answer(fd, request.body, &keepOpen) || !keepOpen) break;
  }
  std::lock_guard lock(connMutex_);
  // The descriptor leaves clientFds_ under the lock before it is closed, so Stop never shuts down
  // a number that was closed here and reused by another open.
  clientFds_.erase(fd);
  ::close(fd);
}

bool TAnalyserSimServer::answer(int fd, const std::string& requestBody, bool* keepOpen) {
  const char* kBinary = "application/octet-stream";
  TMessage request;
  try {
    request = wire::Decode(requestBody);
  } catch (const EMessageError& e) {
    TMessage m;
    m.kind = TKind::Exception;
    m.exceptionClass = "EBadMessage";
    m.exceptionMessage = e.what();
    return reply(fd, 500, kBinary, wire::Encode(m), *keepOpen);
  }
  int delayMs = 0;
  const TFault fault = sim.TakeFault(request.operation, &delayMs);
  // Any fault but a trickle (whose time is between its bytes) comes that much later.
  if (fault != TFault::Trickle && delayMs > 0 && !sleepUnlessStopped(delayMs)) return false;
  // The hook runs for every decoded request just before its reply is sent, whichever fault
  // applies.
  auto beforeAnswer = [&] {
    const std::lock_guard lock(hookMutex_);
    if (beforeAnswer_) beforeAnswer_(request.operation);
  };
  if (fault == TFault::Http500) {
    beforeAnswer();
    return reply(fd, 500, "text/plain", "Internal Server Error", *keepOpen);
  }
  if (fault == TFault::Exception) {
    beforeAnswer();
    return reply(fd, 500, kBinary, wire::Encode(scriptedException(request.operation)), *keepOpen);
  }

  TMessage answer = sim.Handle(request, fault == TFault::Refuse);
  beforeAnswer();
  // The wrong-answer faults only change a Response; an exception answer passes through unchanged.
  if (answer.kind == TKind::Response) {
    switch (fault) {
      case TFault::WrongOperation: answer.operation = "someOtherOperation"; break;
      case TFault::WrongResult:
        // A response without parameters gains one named "Result"; otherwise the first parameter is
        // renamed so its name no longer matches.
        if (answer.params.empty()) answer.params.push_back({"Result", TValue::Bool(true)});
        else answer.params[0].name = "Resul";
        break;
      case TFault::WrongType:
        if (answer.params.empty()) answer.params.push_back({"Result", TValue::Bool(true)});
        else if (answer.params[0].value.type == wire::TType::String) answer.params[0].value = TValue::Int(1);
        else answer.params[0].value = TValue::Str("1");
        break;
      case TFault::WrongKind: answer.kind = TKind::Request; break;
      default: break;
    }
  }
  // The status follows the kind after the faults above, so a WrongKind answer, now a Request,
  // still goes out with 200.
  const int status = answer.kind == TKind::Exception ? 500 : 200;
  std::string bytes = wire::Encode(answer, options_.compressThreshold);
  switch (fault) {
    case TFault::Garbage: bytes = "<html><body>It works!</body></html>\r\n"; break;
    // The cut is inside the encoded message: a 100-byte message becomes 50 bytes, and reply then
    // announces 50, so the HTTP body itself is complete.
    case TFault::Truncated: bytes.resize(bytes.size() / 2); break;
    case TFault::Oversized:
      // Both size fields at offsets 8 and 12 are set to 0xFFFFFFF0.
      putLE32(bytes, 8, 0xFFFFFFF0u);
      putLE32(bytes, 12, 0xFFFFFFF0u);
      break;
    case TFault::Bomb: bytes = compressionBomb(answer.kind); break;
    case TFault::Trailing: bytes += "tail"; break;
    // The head announces the full size but only the first half of the bytes is sent; returning
    // false then closes the connection.
    case TFault::CloseMidReply:
      sendAll(fd, head(status, kBinary, bytes.size(), true));
      sendAll(fd, bytes.data(), bytes.size() / 2);
      return false;
    case TFault::Trickle: {
      // Each byte of the body is sent after its own wait, delayMs or one second when no delay was
      // scripted, so the whole reply takes one wait per byte.
      if (!sendAll(fd, head(status, kBinary, bytes.size(), *keepOpen))) return false;
      for (char c : bytes)
        if (!sleepUnlessStopped(delayMs > 0 ? delayMs : 1000) || !sendAll(fd, &c, 1)) return false;
      return true;
    }
    case TFault::Huge:
      // The head announces 64 MiB (64u << 20) but only the real message follows before the
      // connection is closed.
      sendAll(fd, head(status, kBinary, 64u << 20, true));
      sendAll(fd, bytes);
      return false;
    default: break;
  }
  return reply(fd, status, kBinary, bytes, *keepOpen);
}

}  // namespace zoki::sim
