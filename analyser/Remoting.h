#pragma once
// The two components every analyser call runs on: the message, which builds the request and
// holds the answer of one call, and the HTTP channel, which carries it (libcurl, one easy handle
// kept for the window's lifetime so the connection stays open between calls).
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "analyser/AnalyserSettings.h"
#include "analyser/WireFormat.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace zoki {

struct TCurl;

class TBinMessage {
 public:
  // Messages of this many bytes or more travel compressed.
  std::size_t CompressThreshold = wire::kCompressThreshold;

  void InitializeRequest(const std::string& library, const std::string& service,
                         const std::string& operation);
  void Write(const std::string& name, wire::TValue value);
  std::string Finalize() const;

  // Takes the analyser's answer to the request built here. Raises EServerException for an
  // exception message and EMessageError for anything that is not the answer to this request.
  void TakeAnswer(std::string_view bytes);
  // The answer's one value `name`, of type `type`; anything else in the answer is an error.
  wire::TValue Read(const std::string& name, wire::TType type) const;
  // For operations without a result: the answer must carry no value.
  void ExpectNoValues() const;

  // Drops the request and the answer of the call.
  void Clear();

 private:
  wire::TMessage request_;
  wire::TMessage answer_;
  bool answered_ = false;
};

class THTTPChannel {
 public:
  // The user agent the analyser sees.
  static constexpr const char* kUserAgent = "RemObjects SDK";

  explicit THTTPChannel(const TAnalyserSettings& settings);
  ~THTTPChannel();
  THTTPChannel(const THTTPChannel&) = delete;
  THTTPChannel& operator=(const THTTPChannel&) = delete;

  QString TargetURL() const { return QString::fromStdString(url_); }

  // One exchange: sends the message's request and puts the answer into it. Raises
  // ETransportError, EHTTPError, EMessageError or EServerException.
  void Dispatch(TBinMessage& message);

  // The bare HTTP exchange under Dispatch: POSTs `body`, returns the HTTP status and fills
  // `answer`. Raises ETransportError (and EMessageError when the answer exceeds the size cap).
  // An answer that comes within a moment is taken on this thread; a longer exchange goes on on a
  // worker thread while this thread goes on painting its windows (a paint-only wait): no input
  // and no timer is handled meanwhile, so nothing of the program runs inside it, and the input
  // made meanwhile is handed on after it, or dropped when the exchange stalled or failed.
  long Post(std::string_view body, std::string& answer);

  // An exchange is under way.
  bool Busy() const { return busy_; }

  // The station is ending (its close button, a stop signal): from now on an exchange is given up
  // once it has waited kEndCallGrace for its answer (or twice the analyser's usual answer time,
  // when that is longer), the one under way included; once one was given up, the later ones fail
  // at once. An analyser that answers goes on being asked, however many calls the closing still
  // makes; only a silent one is cut short. Holds until Resume.
  void End();
  // The closing is over: exchanges wait as long as the settings say again.
  void Resume();
  // The flag End sets, for one who may not call it (a signal handler may only store into it).
  std::atomic<bool>* EndFlag() { return &ending_; }
  static constexpr std::chrono::milliseconds kEndCallGrace{1000};

 private:
  // The handle is made at the first exchange: the HTTP client is loaded only when needed.
  void open();
  TAnalyserSettings settings_;
  const TCurl* api_ = nullptr;

  // Drives the transfer until it ends, `until` passes or an abort is asked for; true when it
  // ended. The exchange's outcome is then in `result`.
  bool Drive(std::chrono::steady_clock::time_point until, int& result);

  CURL* curl_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string url_;
  char error_[256] = {};
  bool busy_ = false;
  // Set when the wait of the exchange under way is ended from outside (the application quits).
  std::atomic<bool> abort_{false};
  std::atomic<bool> ending_{false};
  bool endUnanswered_ = false;
  std::chrono::steady_clock::time_point callStart_;
  // How long the exchange under way may wait for its answer while the station ends.
  std::chrono::steady_clock::duration endCallGrace_{kEndCallGrace};
  // How long the latest answered exchanges took (a ring; `answers_` counts every answer).
  std::array<std::chrono::steady_clock::duration, 5> answerTimes_{};
  std::size_t answers_ = 0;
  // The analyser's usual answer time: the median of the latest answers (0 before any).
  std::chrono::steady_clock::duration usualAnswer() const;
};

}  // namespace zoki
