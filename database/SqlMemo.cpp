/*
 * Keeps long SQL lines cheap to lay out by storing each line as a run of text blocks. The first
 * block of a run starts the line, and every later block is flagged with kPieceOfLine and continues
 * it. insertText splits incoming text at line breaks and every kPieceChars characters, flagging
 * the continuation blocks. textBetween walks the blocks and adds a line break only before an
 * unflagged block, so SqlText and the clipboard see the lines as written. keyPressEvent keeps
 * Return, Backspace and Delete from mixing up the two kinds of block boundary.
 */
#include "database/SqlMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace zoki {
namespace {

// A block that goes on the line of the block before it: a piece of a long line, not a line.
constexpr int kPieceOfLine = QTextFormat::UserProperty + 1;

bool isPiece(const QTextBlock& block) { return block.blockFormat().boolProperty(kPieceOfLine); }

// Returns a copy of the format with the piece flag set or removed, so a new block keeps the rest
// of the current block's format but only its own piece status.
QTextBlockFormat formatOf(QTextBlockFormat format, bool piece) {
  if (piece) {
    format.setProperty(kPieceOfLine, true);
  } else {
    format.clearProperty(kPieceOfLine);
  }
  return format;
}

// A block's text from `from` to `to` (-1: its end), its line separators as line breaks.
QString blockText(const QTextBlock& block, int from, int to) {
  QString text = block.text();
  // Truncating before mid keeps `to` relative to the block start: for "abcdef", from 2 and to 4
  // give "cd".
  if (to >= 0) text.truncate(to);
  return text.mid(from).replace(QChar::LineSeparator, QLatin1Char('\n'));
}

}  // namespace

QString TSqlMemo::SqlText() const {
  const QTextDocument* doc = document();
  // characterCount includes the document's closing paragraph separator, so the range stops one
  // position before it.
  return textBetween(0, doc->characterCount() - 1);
}

QString TSqlMemo::textBetween(int from, int to) const {
  QString out;
  const QTextDocument* doc = document();
  for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    const int start = std::max(0, from - b.position());
    // end is at most length()-1, which leaves out the block's own separator.
    const int end = std::min(b.length() - 1, to - b.position());
    // A break goes only before a real line that starts inside the range; the block the range
    // starts in never gets one.
    if (b.position() > from && !isPiece(b)) out += QLatin1Char('\n');
    out += blockText(b, start, end);
  }
  return out;
}

void TSqlMemo::setSqlText(const QString& text) {
  clear();
  QTextCursor cursor(document());
  insertText(cursor, text);
  // Clearing the stacks keeps undo from taking the memo back past the loaded text.
  document()->clearUndoRedoStacks();
  moveCursor(QTextCursor::Start);
}

void TSqlMemo::insertText(QTextCursor& cursor, const QString& text) {
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  qsizetype lineStart = 0;
  for (;;) {
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    for (qsizetype p = lineStart; p < lineEnd;) {
      // With kPieceChars 1000, a 2500-character line becomes blocks of 1000, 1000 and 500, the
      // last two flagged as pieces.
      qsizetype end = std::min(p + kPieceChars, lineEnd);
      // A character of two halves stays whole.
      if (end < lineEnd && text[end - 1].isHighSurrogate()) --end;
      // Every piece after the first opens a flagged block; the first piece continues whatever
      // block the cursor is in.
      if (p > lineStart) cursor.insertBlock(formatOf(cursor.blockFormat(), true));
      cursor.insertText(text.mid(p, end - p));
      p = end;
    }
    if (lineEnd >= text.size()) break;
    // A real line break opens an unflagged block, even when the cursor's block was a piece.
    cursor.insertBlock(formatOf(cursor.blockFormat(), false));
    lineStart = lineEnd + 1;
  }
  cursor.endEditBlock();
}

void TSqlMemo::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source || !source->hasText()) return;
  QTextCursor cursor = textCursor();
  insertText(cursor, source->text());
  // The local cursor now sits after the inserted text; setting it moves the caret there.
  setTextCursor(cursor);
  ensureCursorVisible();
}

QMimeData* TSqlMemo::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData;
  data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

void TSqlMemo::keyPressEvent(QKeyEvent* e) {
  QTextCursor cursor = textCursor();
  // Only keys with no modifier but the keypad flag, and no selection, take the special paths; all
  // other keys go to the base editor.
  const bool plain = !(e->modifiers() & ~(Qt::KeypadModifier));
  if (plain && !isReadOnly() && !cursor.hasSelection()) {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A line of its own, even inside a long line's piece.
        cursor.insertBlock(formatOf(cursor.blockFormat(), false));
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
      case Qt::Key_Backspace:
        // At the start of a piece the character before it goes, not the join.
        if (cursor.atBlockStart() && isPiece(cursor.block())) {
          cursor.movePosition(QTextCursor::PreviousCharacter);
          cursor.deletePreviousChar();
          setTextCursor(cursor);
          return;
        }
        break;
      case Qt::Key_Delete:
        // Delete at the end of a block whose next block is a piece removes that piece's first
        // character instead of joining the blocks, then steps back so the caret stays put.
        if (cursor.atBlockEnd() && cursor.block().next().isValid() && isPiece(cursor.block().next())) {
          cursor.movePosition(QTextCursor::NextCharacter);
          cursor.deleteChar();
          cursor.movePosition(QTextCursor::PreviousCharacter);
          setTextCursor(cursor);
          return;
        }
        break;
      default:
        break;
    }
  }
  QPlainTextEdit::keyPressEvent(e);
}

}  // namespace zoki
