#pragma once
// A station window: a top-level window created once at start-up and kept until the program ends.
// Closing a window runs its FormClose and hides it; it is destroyed only with the application.
#include <QMainWindow>
#include <functional>

namespace zoki {

class TForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);

  // Pinned by the main window's module button: a pinned window stays shown when the mouse
  // leaves the button.
  bool InUse = false;

 signals:
  // The window's "About" entry was chosen; start-up connects it to the about box.
  void aboutRequested();

 protected:
  // The window's close-time work; runs on every close, also of a hidden window.
  virtual void FormClose() {}
  void closeEvent(QCloseEvent* e) override;
};

// How many monitors the desktop has; a window's remembered left edge beyond 640 pixels is moved
// to 200 on a desktop of one monitor. A test may set the count (0: ask the desktop again).
int MonitorCount();
void SetMonitorCount(int count);
int LeftOnThisDesktop(int left);
// A stored window coordinate brought into the range a window system places windows in (16-bit
// signed): a larger one is no position, and arithmetic on it overflows.
int WindowCoordinate(int v);

// The hint shown for the control under the mouse: "short|long". The short part is the tooltip,
// the long part what a status panel shows.
void SetHint(QWidget* w, const QString& hint);
QString GetLongHint(const QString& hint);
QString ApplicationHint();
// Installs the handler that runs when the application's hint changes (the window that was
// activated last takes it over).
void SetOnHint(std::function<void()> handler);
// Called by the application object when the mouse enters or leaves a control.
void ApplicationHintFromWidget(QWidget* w, bool entered);

}  // namespace zoki
