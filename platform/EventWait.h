#pragma once
// Waiting for a peer without freezing the windows: the blocking work runs on a worker thread
// while this thread goes on handling its events.
#include <QObject>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace zoki {

enum class TWaitEvents {
  // Every event: timers, the operator's input, everything (the status upload's wait).
  All,
  // Only what paints goes on: paints, update requests and the window system's expose and geometry
  // changes. Nothing of the program runs inside such a wait: no timer, click, key, shortcut or
  // menu, no serial-line handler, no box.
  //
  // The operator's input is held, not handled: when the peer answers normally it is handed on
  // once the work that waited is over (back in the event loop), in the order it was made, each
  // input once (a key goes through the shortcut map then, as any key); once input has been held
  // kStallAfter, the wait cursor shows until it is handed on. When the wait stalls (it lasts
  // kStallAfter, and the wait cursor shows), the peer does not answer, or the exchange fails
  // (DropHeldInput), the input held and the input still queued by the window system when the
  // wait ends are dropped: they were made while the station was stuck, for a state they may no
  // longer meet. A press that went on before and whose release is dropped is ended without
  // acting, so the click is dropped whole. Held input past kMostInputHeld is dropped too, and so
  // is held input that a box (opened meanwhile) keeps from its control. What the window system's
  // focus and activation did meanwhile is handed on only when the focus or the active window has
  // changed in sum.
  //
  // A close request is heeded at once: its window's watch hears of it, and the window closes
  // once the wait is over. The program's own work that was posted meanwhile (RunLater, a serial
  // line's data, a deferred delete, its own events) runs after the wait, in its order.
  PaintOnly,
};

// A paint-only wait that lasts this long is a stall: the wait cursor shows, and the input made
// during it is not taken. Input held this long shows the wait cursor too.
inline constexpr std::chrono::milliseconds kStallAfter{500};

// The most input events one handler's waits hold; past it, all of it is dropped.
inline constexpr std::size_t kMostInputHeld = 2000;

// Runs `work` on a worker thread while this thread handles the events `events` lets through, and
// returns once the work is done; an exception of the work is raised here. When the local loop is
// ended from outside (the application quits), `abort` is set: the work must heed it and end soon,
// and the call still waits for it. A paint-only wait whose work raises counts as unanswered.
void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         TWaitEvents events = TWaitEvents::All);

// A paint-only wait on an exchange with a peer: `work` returns whether the peer answered (false
// for a failed exchange, whose wait drops the input made during it as a stall does).
void WaitForAnswer(const std::function<bool()>& work, std::atomic<bool>& abort);

// An exchange with a peer failed after its answer came (an error status, an answer that could not
// be taken): the input the handler's waits hold was made for a state the failure has changed,
// and is dropped as a stall's is.
void DropHeldInput();

// Whether a paint-only wait is on (safe to ask from any thread).
bool InPaintOnlyWait();

// The application asks this first for every event it is to deliver: true when a paint-only wait
// takes the event (the operator's input, held or dropped), so that nothing else sees it.
bool TakenByAWait(QObject* receiver, QEvent* event);

// `noted` runs from the event loop, after the work that waited, whenever input was dropped (once
// for all the input dropped until it runs); empty: nothing is told.
void SetOnInputNotTaken(std::function<void()> noted);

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
