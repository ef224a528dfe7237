#pragma once
// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP) as work of the event loop.
// The handler does only what a signal handler may: it writes the signal's number into a pipe and
// sets the abort flag of the exchange with a peer that may be waiting. The work itself runs in
// the event loop that reads the pipe.
#include <QObject>
#include <atomic>
#include <functional>

class QSocketNotifier;

namespace zoki {

class TStopSignals : public QObject {
 public:
  // Catches the stop signals while the object lives (one object at a time); `stop` runs in this
  // thread's event loop once for every signal that came.
  explicit TStopSignals(std::function<void(int signal)> stop, QObject* parent = nullptr);
  // Gives the signals back the handling they had before.
  ~TStopSignals() override;
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The flag a stop signal sets at once, from its handler: an exchange with a peer that heeds it
  // ends soon without waiting for the event loop, and so does every later one until the flag is
  // cleared. nullptr for none; the flag must outlive its setting.
  static void SetAbortFlag(std::atomic<bool>* flag);

 private:
  void readPipe();
  std::function<void(int)> stop_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zoki
