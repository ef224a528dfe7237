/*
 * Carries one analyser call from its request to a checked answer. TBinMessage gathers the
 * request's names and parameters, encodes them in the wire format, and after the exchange accepts
 * only an answer that is a response to the same library, service and operation; Read and
 * ExpectNoValues then check what that answer carries. THTTPChannel POSTs the encoded bytes through
 * one libcurl easy handle driven by a multi handle, first for a brief moment on the calling thread
 * and then through WaitForAnswer, and Dispatch turns the HTTP status and the body into the answer
 * or an exception. The channel also keeps its busy state, an abort flag, the ending state and a
 * ring of recent answer times, which stretches the grace given to calls while the station ends.
 */
#include "analyser/Remoting.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "analyser/AnalyserErrors.h"
#include "platform/Curl.h"
#include "platform/EventWait.h"

namespace zoki {

// ---- TBinMessage

void TBinMessage::InitializeRequest(const std::string& library, const std::string& service,
                                    const std::string& operation) {
  // Clearing first drops the answer of an earlier call, so Read can never return a stale value.
  Clear();
  request_.kind = wire::TKind::Request;
  request_.library = library;
  request_.service = service;
  request_.operation = operation;
}

void TBinMessage::Write(const std::string& name, wire::TValue value) {
  request_.params.push_back({name, std::move(value)});
}

// CompressThreshold decides whether the body is deflated; a bad name or a String that is not UTF-8
// raises EMessageError here, before anything is sent.
std::string TBinMessage::Finalize() const { return wire::Encode(request_, CompressThreshold); }

void TBinMessage::TakeAnswer(std::string_view bytes) {
  wire::TMessage m = wire::Decode(bytes);
  // An exception is checked before the names, since it carries no library, service or operation of
  // its own.
  if (m.kind == wire::TKind::Exception)
    throw EServerException(std::move(m.exceptionClass), std::move(m.exceptionMessage));
  if (m.kind != wire::TKind::Response) throw EMessageError("analyser answer is not a response");
  // For example, a response to getRun while getScan was asked raises EMessageError naming both
  // operations.
  if (m.library != request_.library || m.service != request_.service ||
      m.operation != request_.operation) {
    throw EMessageError("analyser answered " + m.library + "." + m.service + "." + m.operation +
                        " to " + request_.library + "." + request_.service + "." +
                        request_.operation);
  }
  // answered_ is set only after every check has passed, so after a rejected answer Read and
  // ExpectNoValues still raise.
  answer_ = std::move(m);
  answered_ = true;
}

wire::TValue TBinMessage::Read(const std::string& name, wire::TType type) const {
  if (!answered_) throw EMessageError("no answer to read " + name + " from");
  // An answer with one extra parameter fails too, even when "Result" is among its parameters.
  if (answer_.params.size() != 1 || answer_.params[0].name != name)
    throw EMessageError("answer to " + request_.operation + " does not carry exactly \"" + name +
                        "\"");
  const wire::TValue& v = answer_.params[0].value;
  if (v.type != type)
    throw EMessageError("\"" + name + "\" of " + request_.operation + " is " +
                        wire::TypeName(v.type) + ", expected " + wire::TypeName(type));
  return v;
}

void TBinMessage::ExpectNoValues() const {
  if (!answered_) throw EMessageError("no answer");
  if (!answer_.params.empty())
    throw EMessageError("answer to " + request_.operation + " carries values it should not");
}

void TBinMessage::Clear() {
  request_ = {};
  answer_ = {};
  answered_ = false;
}

// ---- THTTPChannel

namespace {

// The answer's size is capped before it is stored: a peer cannot make us hold more than one
// largest message.
struct Sink {
  std::string* out;
  bool overflow = false;
};

// The libcurl write callback; returning fewer bytes than it was given makes libcurl end the
// transfer, and Post then sees the cause in the overflow flag.
size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * n;
  // The check comes before appending, so `answer` never grows past wire::kMaxMessage bytes.
  if (sink->out->size() + bytes > wire::kMaxMessage) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->out->append(data, bytes);
  return bytes;
}

// How long Post drives the exchange on the calling thread before it hands the exchange to
// WaitForAnswer.
constexpr std::chrono::milliseconds kQuickAnswer{2};
// The longest single wait in Drive, which bounds how late an abort or the end of the ending grace
// is noticed.
constexpr std::chrono::milliseconds kAbortPoll{100};

}  // namespace

THTTPChannel::THTTPChannel(const TAnalyserSettings& settings)
    : settings_(settings), url_(settings.URL.toStdString()) {}

void THTTPChannel::open() {
  // Every Post calls open, but the handles are set up only once, and later exchanges reuse them
  // along with their connection.
  if (curl_) return;
  const TAnalyserSettings& settings = settings_;
  api_ = &CurlFor<ETransportError>("HTTP client");
  curl_ = api_->easy_init();
  multi_ = api_->multi_init();
  // Either handle alone is of no use: both are released and left null, so the next Post tries the
  // whole setup again.
  if (!curl_ || !multi_) {
    if (curl_) api_->easy_cleanup(curl_);
    if (multi_) api_->multi_cleanup(multi_);
    curl_ = nullptr;
    multi_ = nullptr;
    throw ETransportError("the HTTP client could not be started");
  }
  // libcurl keeps a pointer to this list rather than a copy, so it lives until the destructor
  // frees it.
  headers_ = api_->slist_append(headers_, "Content-Type: application/octet-stream");
  // No "Expect: 100-continue" round trip for large documents.
  headers_ = api_->slist_append(headers_, "Expect:");
  api_->easy_setopt(curl_, CURLOPT_URL, url_.c_str());
  api_->easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  // The analyser is a peer on this machine: never through a proxy from the environment.
  api_->easy_setopt(curl_, CURLOPT_PROXY, "");
  api_->easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
  api_->easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
  api_->easy_setopt(curl_, CURLOPT_POST, 1L);
  api_->easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  api_->easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Kept connections let the next call skip connecting again.
  api_->easy_setopt(curl_, CURLOPT_FORBID_REUSE, 0L);
  api_->easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  api_->easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  // With the defaults the connect must succeed within 3000 ms, and the whole exchange, set below,
  // must end within 600000 + 600000 ms, that is twenty minutes.
  api_->easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.ConnectTimeoutMs));
  // libcurl has no separate send and receive time-outs: the whole exchange gets both together,
  // so a call never blocks longer than the two settings allow.
  api_->easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                    static_cast<long>(settings.SendTimeoutMs) + settings.ReceiveTimeoutMs);
  // A peer that trickles (or falls silent) ends the exchange long before those time-outs.
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.LowSpeedLimit));
  // With the defaults, an exchange that moves fewer than 64 bytes a second for 15 seconds in a row
  // fails as too slow.
  api_->easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.LowSpeedTime));
  // An answer that announces a larger size is refused with CURLE_FILESIZE_EXCEEDED, which Post
  // reports in the same way as an overflow.
  api_->easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(wire::kMaxMessage));
  api_->easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
  // libcurl writes the detail of a failure into error_, and Post empties it before each exchange.
  api_->easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
  AbortWhenSet(*api_, curl_, &abort_);
}

THTTPChannel::~THTTPChannel() {
  if (!curl_) return;  // never opened: libcurl may not even be loaded
  // The easy handle is never attached at this point, because Post's Detach removes it from the
  // multi handle after every exchange.
  api_->multi_cleanup(multi_);
  api_->easy_cleanup(curl_);
  api_->slist_free_all(headers_);
}

// Only sets the flag; Drive looks at it on each pass, including during an exchange already under
// way.
void THTTPChannel::End() { ending_ = true; }

// Clearing endUnanswered_ lets a channel that gave up during the closing be asked again.
void THTTPChannel::Resume() {
  ending_ = false;
  endUnanswered_ = false;
}

// The median of at most the five latest answer times: n is the number of answers so far, capped at
// the ring's size, and nth_element puts the middle one in place; e.g. times of 4, 9 and 1 ms give
// n = 3 and 4 ms at index 1.
std::chrono::steady_clock::duration THTTPChannel::usualAnswer() const {
  const std::size_t n = std::min(answers_, answerTimes_.size());
  if (n == 0) return {};
  // Works on a copy, so the ring keeps its order.
  std::array<std::chrono::steady_clock::duration, std::tuple_size_v<decltype(answerTimes_)>> times = answerTimes_;
  std::nth_element(times.begin(), times.begin() + n / 2, times.begin() + n);
  return times[n / 2];
}

long THTTPChannel::Post(std::string_view body, std::string& answer) {
  // One handle carries one exchange at a time.
  if (busy_) throw EAnalyserError("the analyser link is busy with another call");
  // Once an exchange went unanswered during the ending, later ones fail here without touching the
  // network, until Resume.
  if (ending_ && endUnanswered_)
    throw ETransportError("analyser at " + url_ + ": not asked, the station is ending");
  open();
  // busy_ is set only after open, so a failed open leaves the channel free; Release clears it
  // again on every way out.
  busy_ = true;
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{busy_};
  // Clears an abort left over from the previous exchange.
  abort_ = false;
  // A far analyser that answers every call in its usual time is no silent one.
  endCallGrace_ = std::max<std::chrono::steady_clock::duration>(kEndCallGrace, 2 * usualAnswer());
  callStart_ = std::chrono::steady_clock::now();
  answer.clear();
  Sink sink{&answer};
  error_[0] = '\0';
  // libcurl reads the body from the caller's buffer without copying it, so the pointer is cleared
  // again once the exchange is over.
  api_->easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
  api_->easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  api_->easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
  int rc = CURLE_OK;
  // Detach takes the handle out of the multi handle on every way out, exceptions included, so the
  // next Post can add it again.
  api_->multi_add_handle(multi_, curl_);
  struct Detach {
    const TCurl* api;
    CURLM* multi;
    CURL* easy;
    ~Detach() { api->multi_remove_handle(multi, easy); }
  } detach{api_, multi_, curl_};
  // The analyser on this machine answers in a fraction of a millisecond: handing such an
  // exchange to another thread would cost more than the exchange itself.
  if (!Drive(callStart_ + kQuickAnswer, rc)) {
    WaitForAnswer(
        [&] {
          Drive(std::chrono::steady_clock::time_point::max(), rc);
          return rc == CURLE_OK;
        },
        abort_);
  }
  // The body and the sink belong to this call and go out of scope after it, so libcurl must not
  // keep pointers to them.
  api_->easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
  api_->easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
  // Checked before the general failure, so an answer over the cap is reported as EMessageError and
  // not as a transport failure.
  if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    answer.clear();
    throw EMessageError("analyser answer larger than " + std::to_string(wire::kMaxMessage) +
                        " bytes");
  }
  if (rc != CURLE_OK) {
    answer.clear();
    // A failure during the ending marks the channel, so the next Post fails at once.
    if (ending_) endUnanswered_ = true;
    throw ETransportError("analyser at " + url_ + ": " +
                          (error_[0] ? std::string(error_)
                                     : api_->easy_strerror(static_cast<CURLcode>(rc))));
  }
  // Only exchanges that completed are timed, whatever their status; answers_ keeps counting, so
  // the sixth answer overwrites slot 0.
  answerTimes_[answers_++ % answerTimes_.size()] = std::chrono::steady_clock::now() - callStart_;
  long status = 0;
  // status stays 0 when libcurl has no response code to report.
  api_->easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Each pass runs libcurl, then checks in turn for completion, an abort, the end of the ending
// grace and the deadline, and otherwise polls for at most kAbortPoll.
bool THTTPChannel::Drive(std::chrono::steady_clock::time_point until, int& result) {
  using namespace std::chrono;
  // A multi-handle error counts as a finished exchange with CURLE_FAILED_INIT and libcurl's text
  // in error_, so Post reports it as ETransportError.
  auto failed = [&](CURLMcode mc) {
    result = CURLE_FAILED_INIT;
    std::snprintf(error_, sizeof error_, "%s", api_->multi_strerror(mc));
    return true;
  };
  for (;;) {
    int running = 0;
    if (const CURLMcode mc = api_->multi_perform(multi_, &running); mc != CURLM_OK) return failed(mc);
    if (running == 0) {
      int left = 0;
      // Stays CURLE_GOT_NOTHING when no completion message for this handle is found.
      result = CURLE_GOT_NOTHING;
      while (CURLMsg* m = api_->multi_info_read(multi_, &left)) {
        if (m->msg == CURLMSG_DONE && m->easy_handle == curl_) result = m->data.result;
      }
      return true;
    }
    if (abort_) {
      result = CURLE_ABORTED_BY_CALLBACK;
      return true;
    }
    const auto now = steady_clock::now();
    // Only while the station ends; endCallGrace_ was fixed when Post started.
    if (ending_ && now >= callStart_ + endCallGrace_) {
      result = CURLE_OPERATION_TIMEDOUT;
      std::snprintf(error_, sizeof error_, "no answer while the station ends");
      return true;
    }
    if (now >= until) return false;
    // Short polls, so an abort is heeded at once even where libcurl would wait long.
    const auto wait = std::min<steady_clock::duration>(until - now, kAbortPoll);
    // Rounds up to whole milliseconds and never below 1, so 1.2 ms left gives 2 ms and 0.3 ms
    // gives 1 ms; a wait of 0 would turn the loop into a busy spin.
    const int waitMs = static_cast<int>(
        std::max<long long>(1, duration_cast<milliseconds>(wait + microseconds(999)).count()));
    if (const CURLMcode mc = api_->multi_poll(multi_, nullptr, 0, waitMs, nullptr); mc != CURLM_OK)
      return failed(mc);
  }
}

void THTTPChannel::Dispatch(TBinMessage& message) {
  const std::string request = message.Finalize();
  std::string answer;
  const long status = Post(request, answer);
  // Only a 200 answer goes through TakeAnswer's checks.
  if (status == 200) {
    message.TakeAnswer(answer);
    return;
  }
  // An analyser may send its exception with an error status; anything else is an HTTP failure.
  wire::TMessage m;
  try {
    // A body that is not a well-formed message turns the failure into EHTTPError carrying the
    // status.
    m = wire::Decode(answer);
  } catch (const EMessageError&) {
    throw EHTTPError(status, "analyser at " + url_ + " answered HTTP " + std::to_string(status));
  }
  if (m.kind == wire::TKind::Exception)
    throw EServerException(std::move(m.exceptionClass), std::move(m.exceptionMessage));
  // A well-formed body that is not an exception still counts as an HTTP failure.
  throw EHTTPError(status, "analyser at " + url_ + " answered HTTP " + std::to_string(status));
}

}  // namespace zoki
