#include "search/TEditKeysFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "search/WordDeletion.h"

namespace {

bool deleteWordIn(QLineEdit* aEdit, WordDeletion::TDirection aDirection) {
  const int caret = aEdit->hasSelectedText() ? aEdit->selectionStart() : aEdit->cursorPosition();
  const WordDeletion::TResult result = WordDeletion::DeleteWord(aEdit->text(), caret, aDirection);
  aEdit->deselect();
  if (result.removedCount > 0) {
    aEdit->setSelection(result.removedFrom, result.removedCount);
    aEdit->del();  // removes the selection as one undoable edit
  }
  aEdit->setCursorPosition(result.caret);
  return true;
}

// QPlainTextEdit and QTextEdit share QTextCursor; positions count the same
// characters as toPlainText (a line break is one).
template <class TBox>
bool deleteWordInDocument(TBox* aBox, WordDeletion::TDirection aDirection) {
  QTextCursor cursor = aBox->textCursor();
  const WordDeletion::TResult result =
      WordDeletion::DeleteWord(aBox->toPlainText(), cursor.selectionStart(), aDirection);
  cursor.clearSelection();
  if (result.removedCount > 0) {
    cursor.setPosition(result.removedFrom);
    cursor.setPosition(result.removedFrom + result.removedCount, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.setPosition(result.caret);
  aBox->setTextCursor(cursor);
  return true;
}

}  // namespace

TEditKeysFilter::TEditKeysFilter(QObject* aOwner, std::function<void()> aOnEnter)
    : QObject(aOwner), fOnEnter(std::move(aOnEnter)) {}

TEditKeysFilter::TAction TEditKeysFilter::ActionOf(int aKey, Qt::KeyboardModifiers aModifiers, bool aSearchOnEnter) {
  if ((aKey == Qt::Key_Return || aKey == Qt::Key_Enter) && aSearchOnEnter) return TAction::Search;
  if (!aModifiers.testFlag(Qt::ControlModifier)) return TAction::None;
  switch (aKey) {
    case Qt::Key_A:
      return TAction::SelectAll;
    case Qt::Key_Backspace:
      return TAction::DeleteWordBackward;
    case Qt::Key_Delete:
      return TAction::DeleteWordForward;
    default:
      return TAction::None;
  }
}

bool TEditKeysFilter::Apply(QObject* aBox, TAction aAction) {
  auto* line = qobject_cast<QLineEdit*>(aBox);
  auto* plain = qobject_cast<QPlainTextEdit*>(aBox);
  auto* rich = qobject_cast<QTextEdit*>(aBox);
  if (!line && !plain && !rich) return false;
  switch (aAction) {
    case TAction::SelectAll:
      if (line) line->selectAll();
      if (plain) plain->selectAll();
      if (rich) rich->selectAll();
      return true;
    case TAction::DeleteWordBackward:
    case TAction::DeleteWordForward: {
      const auto direction = aAction == TAction::DeleteWordBackward ? WordDeletion::TDirection::Backward
                                                                    : WordDeletion::TDirection::Forward;
      const bool readOnly = line ? line->isReadOnly() : plain ? plain->isReadOnly() : rich->isReadOnly();
      if (readOnly) return true;  // swallowed: a read-only box changes nothing
      if (line) return deleteWordIn(line, direction);
      if (plain) return deleteWordInDocument(plain, direction);
      return deleteWordInDocument(rich, direction);
    }
    case TAction::Search:
    case TAction::None:
      break;
  }
  return false;
}

bool TEditKeysFilter::eventFilter(QObject* aWatched, QEvent* aEvent) {
  const QEvent::Type type = aEvent->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QObject::eventFilter(aWatched, aEvent);
  auto* key = static_cast<QKeyEvent*>(aEvent);
  const TAction action = ActionOf(key->key(), key->modifiers(), bool(fOnEnter));
  if (action == TAction::None) return QObject::eventFilter(aWatched, aEvent);
  if (type == QEvent::ShortcutOverride) {
    // Claims the key for the box, so that no window shortcut takes it first.
    aEvent->accept();
    return true;
  }
  if (action == TAction::Search) {
    fOnEnter();
    return true;
  }
  Apply(aWatched, action);
  return true;
}
