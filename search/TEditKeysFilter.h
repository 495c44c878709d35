#pragma once

#include <QObject>
#include <Qt>
#include <functional>

class QEvent;
class QKeyEvent;

// The editing keys of the search box and the comment box, installed as an
// event filter on a QLineEdit, QPlainTextEdit or QTextEdit:
// Ctrl+A selects the whole text, Ctrl+Backspace and Ctrl+Delete delete a
// word (WordDeletion), and Enter runs the search when a search action was
// given (the search box; the comment box gets none, so Enter there stays an
// ordinary line break). Each handled key is swallowed: the box's own word
// deletion and the dialog's default button never see it.
// Usage: box->installEventFilter(new TEditKeysFilter(box, onEnter)).
class TEditKeysFilter : public QObject {
  Q_OBJECT
public:
  enum class TAction { None, Search, SelectAll, DeleteWordBackward, DeleteWordForward };

  // aOnEnter: run by Enter; empty for boxes where Enter does not search.
  explicit TEditKeysFilter(QObject* aOwner, std::function<void()> aOnEnter = {});

  // What a key press does. The key that was pressed decides, so Ctrl with
  // both Backspace and Delete held gives the deletion of the key just
  // pressed: one scan, one consistent text.
  static TAction ActionOf(int aKey, Qt::KeyboardModifiers aModifiers, bool aSearchOnEnter);

  // Carries out aAction on aBox (one of the supported boxes); false when the
  // box is of another kind or there is nothing to do for it.
  static bool Apply(QObject* aBox, TAction aAction);

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  std::function<void()> fOnEnter;
};
