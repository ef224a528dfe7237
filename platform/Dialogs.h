#pragma once
// Message boxes, questions and the beep. The program shows real modal boxes (which run a nested
// event loop, so timers keep firing), and failure boxes that hold nothing; tests install a scripted
// implementation that records what was shown and answers from a queue, so no test ever blocks on a
// box.
#include <QString>
#include <QStringList>

namespace zoki {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual void ShowMessage(const QString& text) = 0;
  virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // The same box with its top left corner at a screen position.
  virtual int MessageDlgPos(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int x,
                            int y) {
    (void)x;
    (void)y;
    return MessageDlg(text, type, buttons);
  }
  // The application's general error report for an exception that reached the event loop.
  virtual void ShowException(const QString& text) = 0;
  // A failure met by the station's timed work (a tick, the ping, the status minute). That work
  // must never wait on an operator, so the box is not modal: it returns at once and stands until
  // the operator closes it, while the timers go on.
  virtual void ShowFailure(const QString& text) = 0;
  virtual void MessageBeep() = 0;
  // Open and save file dialogs: an empty result means cancelled.
  virtual QString OpenFileName(const QString& title, const QString& folder,
                               const QString& filter) = 0;
  virtual QString SaveFileName(const QString& title, const QString& folder,
                               const QString& filter) = 0;
  // The platform's print dialog; true when the operator confirmed it (a stand-in without one
  // answers as if it was cancelled).
  virtual bool PrintDialog() { return false; }
};

// The installed implementation; the real boxes unless a test installed another.
IDialogs& Dialogs();
// Installs `d` (not owned); nullptr restores the real boxes.
void SetDialogs(IDialogs* d);

inline void ShowMessage(const QString& text) { Dialogs().ShowMessage(text); }
inline int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Dialogs().MessageDlg(text, type, buttons);
}
inline int MessageDlgPos(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y) {
  return Dialogs().MessageDlgPos(text, type, buttons, x, y);
}
inline void MessageBeep() { Dialogs().MessageBeep(); }

// One kind of failure of timed work, which repeats every tick for as long as its cause lasts: the
// first failure of a streak shows a failure box, the others of the streak show none, whatever
// their wording (one cause may say itself in turns, as the server's two time limits do), and a
// success ends the streak.
class TFailureStreak {
 public:
  // Shows `text` unless it continues the streak; true when it was shown.
  bool Failed(const QString& text);
  void Succeeded() { active_ = false; }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace zoki
