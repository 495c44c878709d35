#pragma once

#include <functional>

#include "browse/THistory.h"

class QToolButton;
class TTreeNode;
class TVirtualTree;

// Back, Forward and Up of the main window: the folders focused so far while
// a report is open, and the two buttons that walk them. A move goes through
// aFocus (the window's focus of a folder node, as a click would), whose focus
// change comes back through FocusChanged; a move of Back or Forward is not
// recorded again.
class THistoryController {
public:
  THistoryController(TVirtualTree& aFolders, QToolButton* aBack, QToolButton* aForward,
                     std::function<void(TTreeNode*)> aFocus);

  // A report was opened: an empty history that records from now on.
  void Start();
  // The report closes: nothing to go back or forward to.
  void Clear();
  // The folder tree's focus moved to aNode.
  void FocusChanged(TTreeNode* aNode);

  void Back();
  void Forward();
  // To the containing folder of the focused one; nothing at the top level.
  void Up();

  const THistory& History() const { return fHistory; }
  // Set while Back or Forward moves the focus, so that the move is not recorded.
  bool Navigating() const { return fNavigating; }

private:
  // Focuses a node of the history without recording the move; the buttons
  // follow the history also when the focus change fails (its error goes on).
  void FocusWithoutRecording(TTreeNode* aNode);
  void UpdateButtons();

  TVirtualTree& fFolders;
  QToolButton* fBack;
  QToolButton* fForward;
  std::function<void(TTreeNode*)> fFocus;
  THistory fHistory;
  bool fNavigating = false;
};
