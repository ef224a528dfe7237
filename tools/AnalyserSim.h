#pragma once
// The spectrum-analyser simulator: the server side of the analyser link (docs/analyser-wire-
// format.md). TAnalyserSim holds the analyser's state and answers the 30 operations;
// TAnalyserSimServer serves it over HTTP on loopback. Tests start the server in-process on a free
// port; the program zoki-analyser-sim runs it for the local station.
//
// Faults can be scripted per operation (refuse, raise, garbage, close mid-reply, delay, ...), so
// tests can play a dead, slow, lying or hostile analyser.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "analyser/WireFormat.h"

namespace zoki::sim {

enum class TFault {
  None,
  Refuse,          // a Boolean operation answers False
  Exception,       // an exception message (HTTP 500)
  Http500,         // HTTP 500 with a plain-text body
  Garbage,         // HTTP 200 with bytes that are no message
  Truncated,       // HTTP 200 with the first half of the answer (consistent Content-Length)
  Oversized,       // a header whose body length is far over the limit
  Bomb,            // a compressed body that inflates far beyond its declared length
  Trailing,        // the answer followed by extra bytes
  WrongOperation,  // the answer names another operation
  WrongResult,     // the result travels under another name
  WrongType,       // the result has another type
  WrongKind,       // the answer is marked as a request
  CloseMidReply,   // the full Content-Length is announced, half the body sent, then closed
  Huge,            // a Content-Length of 64 MiB is announced, then the connection closes
  Delay,           // the answer comes after `delayMs`
  Trickle,         // the answer comes one byte every `delayMs` (1000 when not given)
};

const char* FaultName(TFault f);

struct TRule {
  std::string operation;  // "*" matches every operation
  TFault fault = TFault::None;
  int count = -1;  // how many calls it applies to; -1 for all
  int delayMs = 0;  // the answer comes this much later (a trickle: between its bytes)
};

// Parses "op=fault[:count][@ms],..." (for example "setWavZML=refuse:3,*=delay@2000"; "@ms" makes
// any fault come that late: "getScan=http500:1@350").
// Throws std::invalid_argument on a malformed script.
std::vector<TRule> ParseScript(const std::string& script);

struct TSimOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8099;  // 0 picks a free port
  std::string path = "/bin";
  std::string folder;  // where the frame files go (created when missing)
  int frameMs = 2000;  // how long one detection frame takes
  int hitEvery = 5;    // every Nth frame holds a hit; 0 never
  // Folders setSnapShot may write into (besides `folder`): the path comes from the network, so
  // anything outside these is refused.
  std::vector<std::string> snapshotDirs;
  // Where the waterfall picture goes after every frame while the waterfall runs, as the station's
  // waterfall writer keeps it in the status folder; empty: nowhere.
  std::string waterfallFile;
  std::vector<TRule> rules;
  // Connections served at once (each has its own thread); more are answered 503 and closed.
  std::size_t maxConnections = 16;
  // Answers of this many bytes or more go compressed (0 compresses every answer).
  std::size_t compressThreshold = wire::kCompressThreshold;
};

class TAnalyserSim {
 public:
  explicit TAnalyserSim(const TSimOptions& options);

  // Answers one request: a response, or an exception message for a request it cannot serve.
  // `refuse` makes an operation with a Boolean result answer False without acting.
  wire::TMessage Handle(const wire::TMessage& request, bool refuse = false);

  // The fault to play for this call of `operation` (consumes one count of its rule).
  TFault TakeFault(const std::string& operation, int* delayMs);
  void AddRule(const TRule& rule);
  void ClearRules();

  // ---- For tests and the operator's console
  // Ends the running frame now (as if its time had passed); false when none runs.
  bool FinishFrame();
  void SetRunning(bool running);
  void SetHitEvery(int n);
  void SetFrameMs(int ms);
  // The bin width the analyser reports, in hertz (its own: the sample rate over the FFT size).
  void SetBinWidth(double hz);
  bool Running() const;
  bool WaterRunning() const;
  bool Detecting();
  std::int64_t ReferenceFrequency() const;
  std::string LastZML() const;
  int ZMLCount() const;
  std::string SnapShotPath() const;
  int Resets() const;
  int FramesFinished() const;
  std::vector<std::string> Calls() const;
  void ClearCalls();
  std::string Folder() const { return folder_; }

 private:
  using Clock = std::chrono::steady_clock;
  wire::TValue operate(const std::string& op, const wire::TMessage& request, bool* hasResult);
  void advance();  // finishes the frame once its time has passed (mutex held)
  void finishFrame();
  void writeFrameFiles();
  bool tagFrameWav(const std::string& zml);
  void retireFrame();  // the last frame's files join the discarded unless it is kept
  bool deleteFrameFiles();
  void writeSnapShot(const std::string& path);
  bool snapshotAllowed(const std::string& path) const;
  void clearDetection();

  mutable std::mutex mutex_;
  std::string folder_;
  std::vector<std::string> snapshotDirs_;
  std::string waterfallFile_;
  std::vector<TRule> rules_;
  std::vector<std::string> calls_;

  int frameMs_;
  int hitEvery_;
  double binWidth_;
  bool running_ = true;
  bool waterRun_ = false;
  bool frameActive_ = false;
  Clock::time_point frameStart_{};
  int framesFinished_ = 0;
  int resets_ = 0;
  std::int64_t referenceFrequency_ = 1420000000;
  bool terminated_ = false;

  // Detection values of the last finished frame.
  bool hit_ = false;
  std::int32_t bin_ = 0;
  std::int32_t audioFreq_ = 0;
  std::int64_t frequencyET_ = 0;
  double amplitude_ = 0;
  std::int64_t ambient_ = 0;
  // The files of the last finished frame (the names getWAVFileName and getJPGFileName give), and
  // what its WAV was made of, so it can be written again with a station document in it.
  struct TFrameFiles {
    std::string wav, jpg;
    int toneHz = 0;
    std::uint32_t seed = 0;
    // An analyser that records hits keeps a frame's files once the frame held a hit or the
    // station handed over a document for it: hit data records name them.
    bool keep = false;
  };
  TFrameFiles frame_;
  // Files of earlier frames that were not kept: setDelFiles removes them.
  std::vector<std::string> discard_;
  std::string zml_;
  int zmlCount_ = 0;
  std::string snapShot_;
};

class TAnalyserSimServer {
 public:
  explicit TAnalyserSimServer(const TSimOptions& options);
  ~TAnalyserSimServer();
  TAnalyserSimServer(const TAnalyserSimServer&) = delete;
  TAnalyserSimServer& operator=(const TAnalyserSimServer&) = delete;

  // Binds and starts serving; throws std::runtime_error when the address cannot be bound.
  void Start();
  // Closes the listening socket and every connection, and waits for their threads.
  void Stop();
  std::uint16_t Port() const { return port_; }
  std::string URL() const;
  // How many connections were accepted so far (a kept-alive client makes one).
  int Connections() const { return connections_.load(); }
  // The User-Agent of the last request.
  std::string LastUserAgent() const;
  // Runs `hook` on the connection's thread with the operation's name once a call has been handled
  // (or a scripted failure is due) and just before its answer is sent (for tests that act at that
  // moment); empty: nothing.
  void SetBeforeAnswer(std::function<void(const std::string& operation)> hook);

  TAnalyserSim sim;

 private:
  void acceptLoop();
  void serve(int fd);
  bool answer(int fd, const std::string& requestBody, bool* keepOpen);
  bool sleepUnlessStopped(int ms);

  TSimOptions options_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptThread_;
  std::mutex connMutex_;
  std::set<int> clientFds_;
  struct TConnection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Joins the threads of connections that have ended (connMutex_ held), so a long run does not
  // pile them up.
  void reapConnections();
  std::vector<TConnection> clientThreads_;
  mutable std::mutex agentMutex_;
  std::string userAgent_;
  std::mutex hookMutex_;
  std::function<void(const std::string&)> beforeAnswer_;
  std::mutex stopMutex_;
  std::condition_variable stopCv_;
};

}  // namespace zoki::sim
