/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of a callback from the event loop through a pipe.
 * The handler sets the installed abort flag and writes the signal's number as one byte into the
 * pipe. A socket notifier on the read end drains it in the object's thread and calls `stop` once
 * per byte. The constructor claims the global pipe and installs the handlers, keeping the earlier
 * ones in g_before; the destructor puts them back and frees the pipe.
 */
#include "platform/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zoki {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler touches: the pipe's ends and lock-free atomics, nothing else.
int g_pipe[2] = {-1, -1};
std::atomic<std::atomic<bool>*> g_abort{nullptr};
// A signal handler may only touch lock-free atomics, so the build fails if these are not.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

struct sigaction g_before[std::size(kStopSignals)];

extern "C" void onStopSignal(int signal) {
  // write can change errno, and the interrupted code may be about to read it.
  const int savedErrno = errno;
  if (std::atomic<bool>* abort = g_abort.load()) abort->store(true);
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds signals that are still to be handled.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = savedErrno;
}

}  // namespace

TStopSignals::TStopSignals(std::function<void(int)> stop, QObject* parent)
    : QObject(parent), stop_(std::move(stop)) {
  if (g_pipe[0] >= 0) throw std::logic_error("the stop signals are watched already");
  // Non-blocking ends, so the handler never blocks on a full pipe and readPipe's loop stops when
  // the pipe is empty.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("no pipe for the stop signals");
  }
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TStopSignals::readPipe);
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &g_before[i]);
}

TStopSignals::~TStopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &g_before[i], nullptr);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  // Marks the pipe free again, so a later object passes the check in the constructor.
  g_pipe[0] = g_pipe[1] = -1;
}

void TStopSignals::SetAbortFlag(std::atomic<bool>* flag) { g_abort.store(flag); }

void TStopSignals::readPipe() {
  unsigned char numbers[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], numbers, sizeof numbers);
    // An empty non-blocking pipe reads -1, which ends the draining.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) stop_(numbers[i]);
  }
}

}  // namespace zoki
