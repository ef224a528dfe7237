#pragma once
// Waiting for a peer without freezing the windows: the blocking work runs on a worker thread
// while this thread goes on handling its events.
#include <QObject>
#include <QWidget>
#include <atomic>
#include <functional>

namespace zoki {

enum class TWaitEvents {
  // Every event: timers, the operator's input, everything (the status upload's wait).
  All,
  // Only what paints goes on: paints, update requests and the window system's expose and geometry
  // changes. Nothing of the program runs inside such a wait: no timer, click, key, shortcut or
  // menu, no serial-line handler, no box. The operator's input is dropped (the wait cursor shows
  // that the station is busy), so it never acts later on a state it was not meant for; a close
  // request is the one input that is heeded: its window's watch hears of it at once and the window
  // closes once the wait is over. The program's own work that was posted meanwhile (RunLater, a
  // serial line's data, a deferred delete, its own events) runs after the wait, in its order.
  PaintOnly,
};

// Runs `work` on a worker thread while this thread handles the events `events` lets through, and
// returns once the work is done; an exception of the work is raised here. When the local loop is
// ended from outside (the application quits), `abort` is set: the work must heed it and end soon,
// and the call still waits for it.
void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         TWaitEvents events = TWaitEvents::All);

// Whether a paint-only wait is on (safe to ask from any thread).
bool InPaintOnlyWait();

// Calls `asked` at once when the window system asks `window` to close (its close button) while a
// paint-only wait is on, so the waiting work can be ended; the window closes once the wait is over.
void WatchCloseRequests(QWidget* window, std::function<void()> asked);

// Runs `call` on the main thread from its event loop, after what was posted before it, unless
// `context` is gone by then. The program posts its own work for later this way, never as a bare
// queued call (QTimer::singleShot, invokeMethod): Qt keeps no copy of a queued call, so a paint-only
// wait could neither hold one nor drop it without losing it, while this work it holds until the
// wait is over.
void RunLater(QObject* context, std::function<void()> call);

}  // namespace zoki
