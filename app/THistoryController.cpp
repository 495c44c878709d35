#include "app/THistoryController.h"

#include <QScopeGuard>
#include <QToolButton>

#include "browse/TDirectoryList.h"
#include "tree/TVirtualTree.h"

THistoryController::THistoryController(TVirtualTree& aFolders, QToolButton* aBack, QToolButton* aForward,
                                       std::function<void(TTreeNode*)> aFocus)
    : fFolders(aFolders), fBack(aBack), fForward(aForward), fFocus(std::move(aFocus)) {}

void THistoryController::Start() {
  fHistory.Start();
  fNavigating = false;
  UpdateButtons();
}

void THistoryController::Clear() {
  fHistory.Clear();
  fNavigating = false;
  fBack->setEnabled(false);
  fForward->setEnabled(false);
}

void THistoryController::UpdateButtons() {
  fBack->setEnabled(fHistory.HasPrev());
  fForward->setEnabled(fHistory.HasNext());
}

void THistoryController::FocusChanged(TTreeNode* aNode) {
  if (fNavigating) {
    fNavigating = false;
    return;
  }
  if (fHistory.Record(aNode) == THistory::TRecordResult::Appended) UpdateButtons();
}

void THistoryController::FocusWithoutRecording(TTreeNode* aNode) {
  // Cleared however the focus change ends: a refused or failed one never
  // reaches the recording, and the flag must not swallow the user's next
  // move. The history has moved all the same; a failure (a folder that
  // could not be listed) reaches the user through the caller.
  fNavigating = true;
  const auto cleared = qScopeGuard([this] {
    fNavigating = false;
    UpdateButtons();
  });
  fFocus(aNode);
}

void THistoryController::Back() {
  TTreeNode* node = fHistory.Back();
  if (!node) {
    fBack->setEnabled(false);
    return;
  }
  FocusWithoutRecording(node);
}

void THistoryController::Forward() {
  TTreeNode* node = fHistory.Forward();
  if (!node) return;
  FocusWithoutRecording(node);
}

void THistoryController::Up() {
  TTreeNode* focused = fFolders.FocusedNode();
  TDirectoryList* entry = focused ? focused->Entry() : nullptr;
  if (!entry) return;
  TTreeNode* node = entry->NodeInFoldTr();
  TTreeNode* parent = node ? node->Parent() : nullptr;
  // A top-level node (the root of the drive) has no parent to go up to.
  if (!parent) return;
  fFolders.SetExpanded(parent, true);
  fFocus(parent);
}
