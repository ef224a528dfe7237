#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/EventWait.h"

namespace zoki {
namespace {

// A modal box runs an event loop of its own, in which everything runs. None opens inside a
// paint-only wait: its text stands in a failure box (which holds nothing) and a question is
// answered as if cancelled.
class QtDialogs final : public IDialogs {
 public:
  void ShowMessage(const QString& text) override {
    if (InPaintOnlyWait()) return ShowFailure(text);
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
  }

  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return ask(text, type, buttons, nullptr);
  }

  int MessageDlgPos(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int x,
                    int y) override {
    const QPoint at(x, y);
    return ask(text, type, buttons, &at);
  }

  int ask(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QPoint* at) {
    if (InPaintOnlyWait()) {
      ShowFailure(text);
      return mrCancel;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    switch (type) {
      case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
      case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
      case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
      case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
      case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Map { TMsgDlgBtn b; QMessageBox::StandardButton q; TModalResult r; };
    static const Map kMap[] = {
        {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore}};
    QMessageBox::StandardButtons qb;
    for (const Map& m : kMap)
      if (buttons & m.b) qb |= m.q;
    if (!qb) qb = QMessageBox::Ok;
    box.setStandardButtons(qb);
    if (at) {
      box.ensurePolished();
      box.adjustSize();
      box.move(*at);
    }
    const int answer = box.exec();
    for (const Map& m : kMap)
      if (answer == m.q) return m.r;
    return mrCancel;
  }

  void ShowException(const QString& text) override {
    if (InPaintOnlyWait()) return ShowFailure(text);
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
  }

  void ShowFailure(const QString& text) override {
    // A box with the same text that still stands is brought up again rather than doubled: a
    // failure that comes and goes all night leaves one box, not one a streak.
    for (const QPointer<QMessageBox>& standing : failures_) {
      if (standing && standing->text() == text) {
        standing->raise();
        return;
      }
    }
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text,
                                QMessageBox::Ok, stationWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    failures_.removeAll(nullptr);
    failures_ << box;
  }

  void MessageBeep() override { QApplication::beep(); }

  QString OpenFileName(const QString& title, const QString& folder,
                       const QString& filter) override {
    if (InPaintOnlyWait()) return QString();
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
  }

  QString SaveFileName(const QString& title, const QString& folder,
                       const QString& filter) override {
    if (InPaintOnlyWait()) return QString();
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, folder, filter);
  }

  bool PrintDialog() override {
    if (InPaintOnlyWait()) return false;
    QPrinter printer;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }

 private:
  // The window a failure box belongs to: the active station window, else one that is shown; the
  // box goes with it when the program ends.
  static QWidget* stationWindow() {
    QWidget* active = QApplication::activeWindow();
    if (qobject_cast<QMainWindow*>(active)) return active;
    QWidget* any = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!qobject_cast<QMainWindow*>(w)) continue;
      if (w->isVisible()) return w;
      if (!any) any = w;
    }
    return any;
  }

  QList<QPointer<QMessageBox>> failures_;
};

IDialogs* g_installed = nullptr;

}  // namespace

IDialogs& Dialogs() {
  static QtDialogs real;
  return g_installed ? *g_installed : real;
}

void SetDialogs(IDialogs* d) { g_installed = d; }

bool TFailureStreak::Failed(const QString& text) {
  if (active_) return false;
  active_ = true;
  Dialogs().ShowFailure(text);
  return true;
}

}  // namespace zoki
