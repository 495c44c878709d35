#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;
class TDirectoryList;
class TReportSession;

// The main window's comment box: which entry's comment it shows, whether the
// user is typing in it, and its two looks (the comment in the window-text
// colour, or the grey placeholder). What is typed is stored as the comment
// of the entry the box shows, when the user leaves the box or a command that
// needs it stored first runs.
class TCommentBox {
public:
  // aReport gives the open report's session (none while no report is open);
  // aStorable says whether an entry can carry a comment ("Select all" heads a
  // search page and is no item); aStored is told after a comment was stored.
  TCommentBox(QPlainTextEdit* aBox, std::function<TReportSession*()> aReport,
              std::function<bool(const TDirectoryList*)> aStorable, std::function<void(TDirectoryList*)> aStored);

  // The user entered the box: the placeholder gives way to an empty box.
  void Enter();
  // The user left the box: what it holds is stored, and an empty box shows
  // the placeholder again. Throws what the store throws, after the look is set.
  void Exit();
  // Stores what the box holds now while the user is editing in it. Clicking
  // a toolbar button or pressing a shortcut does not take the focus from the
  // box, so the commands that commit, move to another item or close the
  // report call this first; otherwise the typed text would be committed
  // late, lost, or stored for the item shown next.
  void StorePending();
  // The comment step of a focus change: aEntry's comment, or the placeholder.
  // What is being typed belongs to the entry shown so far and is stored first.
  // The box is read-only while it shows no entry that can carry a comment.
  void Show(TDirectoryList* aEntry);

  // The entry whose comment the box shows, or none.
  TDirectoryList* Entry() const { return fEntry; }
  // The entry went (a search page released, the report closed).
  void Forget();

private:
  // Shows aText in the comment look (window-text colour) or the placeholder look (grey).
  void SetLook(const QString& aText, bool aPlaceholder);
  // Stores the box's text as the comment of the entry whose comment it shows.
  void Store();

  QPlainTextEdit* fBox;
  std::function<TReportSession*()> fReport;
  std::function<bool(const TDirectoryList*)> fStorable;
  std::function<void(TDirectoryList*)> fStored;
  bool fEditing = false;     // the box has the focus (entered, not yet left)
  bool fPlaceholder = true;  // the box shows the placeholder (its look at start-up)
  TDirectoryList* fEntry = nullptr;
};
