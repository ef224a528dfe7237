#pragma once
// Waiting for a peer without freezing the windows: the blocking work runs on a worker thread
// while this thread goes on handling its events.
#include <QWidget>
#include <atomic>
#include <functional>

namespace zoki {

enum class TWaitEvents {
  // Every event: timers, the operator's input, everything (the status upload's wait).
  All,
  // Paints, window changes and work posted from other threads go on; the timers wait, and the
  // operator's input (clicks, keys, close requests) is held and handed on, in its order, once the
  // wait is over. No tick, no click and no box of the program can start inside such a wait.
  PaintOnly,
};

// Runs `work` on a worker thread while this thread handles the events `events` lets through, and
// returns once the work is done; an exception of the work is raised here. When the local loop is
// ended from outside (the application quits), `abort` is set: the work must heed it and end soon,
// and the call still waits for it.
void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         TWaitEvents events = TWaitEvents::All);

// Calls `asked` at once when the window system asks `window` to close (its close button) while a
// paint-only wait holds the input, so the waiting work can be ended; the close itself is handed on
// with the rest of the input when the wait is over.
void WatchCloseRequests(QWidget* window, std::function<void()> asked);

}  // namespace zoki
