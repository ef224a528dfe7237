#pragma once
// The memo that holds a grid's SQL text. A line of any length (a text pasted whole, up to the
// server's packet limit) is shown in pieces: the memo lays out only the pieces in view, where one
// long line would be laid out whole at every change. The pieces are joined again wherever the
// text is taken (SqlText, a copy, a drag), so the text is the one the operator wrote.
#include <QPlainTextEdit>

namespace zoki {

class TSqlMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;

  // The characters of a line a piece shows at most.
  static constexpr int kPieceChars = 1000;

  // The memo's text as the operator wrote it.
  QString SqlText() const;
  // Replaces the whole text.
  void setSqlText(const QString& text);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Inserts a text at the cursor (in place of its selection), its long lines in pieces.
  static void insertText(QTextCursor& cursor, const QString& text);
  // The text between two positions of the document, the pieces of a line joined.
  QString textBetween(int from, int to) const;
};

}  // namespace zoki
