#pragma once
// Waiting for a peer without freezing the windows: the blocking work runs on a worker thread
// while this thread goes on handling its events.
#include <QEventLoop>
#include <atomic>
#include <functional>

namespace zoki {

// The events of a wait that lets no handler of the program run: paints and window changes go on,
// the operator's input and the timers wait until it is over (so no tick, no click and no box can
// start inside it).
inline constexpr QEventLoop::ProcessEventsFlags kPaintOnly =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;

// Runs `work` on a worker thread while this thread handles the events `flags` lets through, and
// returns once the work is done; an exception of the work is raised here. When the local loop is
// ended from outside (the application quits), `abort` is set: the work must heed it and end soon,
// and the call still waits for it.
void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

}  // namespace zoki
