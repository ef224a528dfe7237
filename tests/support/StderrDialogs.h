#pragma once
// For the benchmarks: a box would block the run, so its text goes to stderr instead.
#include <cstdio>

#include "platform/Dialogs.h"

namespace zoki::test {

class StderrDialogs : public IDialogs {
 public:
  void ShowMessage(const QString& text) override { std::fprintf(stderr, "box: %s\n", qPrintable(text)); }
  int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons) override {
    ShowMessage(text);
    return mrOk;
  }
  void ShowException(const QString& text) override { ShowMessage(text); }
  void ShowFailure(const QString& text) override { ShowMessage(text); }
  void MessageBeep() override {}
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

}  // namespace zoki::test
