#pragma once
// Boxes that behave as the real ones do where it matters for re-entry: a modal box runs a real
// nested event loop, in which the timers keep firing, for as long as an operator leaves it
// standing; a failure box holds nothing. What was shown is recorded as by the scripted boxes.
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "tests/support/Fixtures.h"

namespace zoki::test {

class NestedLoopDialogs : public ScriptedDialogs {
 public:
  int holdMs = 400;  // how long each modal box stands
  // A box opened inside this many standing boxes returns at once, so a runaway of boxes inside
  // boxes ends instead of filling the stack.
  int maxStanding = 4;
  int modalBoxes = 0;  // modal boxes opened
  int deepest = 0;     // most modal boxes standing at once

  void ShowMessage(const QString& text) override {
    ScriptedDialogs::ShowMessage(text);
    stand();
  }
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    const int answer = ScriptedDialogs::MessageDlg(text, type, buttons);
    stand();
    return answer;
  }
  void ShowException(const QString& text) override {
    ScriptedDialogs::ShowException(text);
    if (whileOpen) whileOpen();
    stand();
  }

 private:
  void stand() {
    ++modalBoxes;
    ++standing_;
    deepest = std::max(deepest, standing_);
    if (standing_ <= maxStanding) {
      QEventLoop loop;
      QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
      loop.exec();
    }
    --standing_;
  }
  int standing_ = 0;
};

}  // namespace zoki::test
