#include "app/TFolderBrowser.h"

#include <QWidget>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/TMessages.h"
#include "app/TReportDocument.h"
#include "app/TSearchController.h"
#include "app/wait/TWaitForm.h"
#include "app/wait/TWaitRunner.h"
#include "browse/DateTimeValue.h"
#include "browse/RowsLeftOut.h"
#include "browse/TAddingThread.h"
#include "browse/TDirectoryList.h"
#include "browse/ThreadExpand.h"
#include "common/NativePath.h"
#include "marks/CheckStore.h"
#include "marks/TReportSession.h"
#include "marks/TTickService.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"
#include "tree/TVirtualTree.h"

namespace {
const QString kLoadFolderText = QStringLiteral("Load folder data. Please wiat, it can take some time.");
}  // namespace

TFolderBrowser::TFolderBrowser(TReportDocument& aDocument, TVirtualTree& aFolders, TVirtualTree& aFiles,
                               TSearchController& aSearch, const TParts& aParts, TShow aShow)
    : fDocument(aDocument),
      fFolders(aFolders),
      fFiles(aFiles),
      fSearch(aSearch),
      fParts(aParts),
      fShow(std::move(aShow)),
      fHistory(aFolders, aParts.back, aParts.forward, [this](TTreeNode* aNode) { FocusFolderNode(aNode); }) {}

TFolderBrowser::~TFolderBrowser() = default;

void TFolderBrowser::CreateRoot() {
  TReportSession& report = *fDocument.Session();
  fHistory.Start();
  TVirtualTree::TUpdateGuard updating(fFolders);
  const double now = CurrentDateTimeValue();
  fRootEntry = TDirectoryList::Make(NativePath::Shown(NativePath::FileName(fDocument.Path())), RootEntryID, 0, 0, true,
                                    false, 0, now, now, now);
  TTreeNode* node = fFolders.AddChild(nullptr, fRootEntry.get(), false, true);
  fRootEntry->SetNodeInFoldTr(node);
  fFolders.WriteCheckState(node, TTickService(report).EffectiveTick(RootEntryID));
  // Entries read their comment flag at creation: the root shows its mark at once.
  fRootEntry->GetHasComment(report.DB());
  // The top level shows what could be read; an error says why the rest is missing.
  fFolders.SetExpanded(node, true);
}

void TFolderBrowser::Close() {
  TVirtualTree::TUpdateGuard foldersUpdating(fFolders), filesUpdating(fFiles);
  fCurrentEntry = nullptr;
  fListedFolder = nullptr;
  fSearch.Pages().SetShown(false);
  fFiles.Clear();
  fSearch.ReleasePage();
  fFolders.Clear();
  fRootEntry.reset();
  fHistory.Clear();
}

void TFolderBrowser::LoadFolderChildren(TTreeNode* aNode) {
  TDirectoryList* entry = aNode ? aNode->Entry() : nullptr;
  if (!entry || !fDocument.IsOpen()) return;
  const TDirectoryChildren* loaded = entry->ChildrenIfAny();
  if (loaded && !loaded->empty()) return;
  TVirtualTree::TUpdateGuard foldersUpdating(fFolders), filesUpdating(fFiles);
  TWaitForm* wait = fParts.wait.Prepare(kLoadFolderText);
  // The folder shows what could be read; the user learns why the rest is
  // missing. Rows left out do not stop a walk through the folder.
  ThreadExpand worker(aNode, fFolders, fDocument.Path(), wait);
  std::exception_ptr error;
  try {
    fParts.wait.Run(wait, worker);
  } catch (...) {
    error = std::current_exception();
  }
  if (worker.LeftOut() > 0) fParts.messages.Error(fParts.window, RowsLeftOutText(worker.LeftOut()));
  if (error) std::rethrow_exception(error);
}

void TFolderBrowser::Describe(TDirectoryList* aEntry) {
  fCurrentEntry = aEntry;
  fShow.comment(aEntry);
  fShow.statistic(aEntry);
  fShow.item(aEntry);
  fShow.deletedMark();
}

void TFolderBrowser::FolderFocusChanging(TTreeNode* aOldNode, TTreeNode* aNewNode, bool& aAllowed) {
  const bool clicked = std::exchange(fClickPending, false);
  TDirectoryList* entry = aNewNode ? aNewNode->Entry() : nullptr;
  if (!aAllowed || !entry || aNewNode == aOldNode) return;
  // The window describes the folder the user moved to; search results in
  // the list stay unless the move was a click.
  Describe(entry);
  if (fSearch.Pages().Shown() && !clicked) return;
  fSearch.LeavePages();
  fSearch.Pages().SetShown(false);

  TVirtualTree::TUpdateGuard foldersUpdating(fFolders), filesUpdating(fFiles);
  // A folder whose rows cannot all be read lists what could be, then says why.
  std::exception_ptr error;
  try {
    LoadFolderChildren(aNewNode);
  } catch (...) {
    error = std::current_exception();
  }
  TWaitForm* wait = fParts.wait.Prepare(QString::fromLatin1(TAddingThread::kStatusText));
  fFiles.Clear();
  fSearch.ReleasePage();
  fListedFolder = entry;
  TAddingThread worker(fDocument.Path(), entry, fFiles, aNewNode->CheckState(), wait);
  try {
    fParts.wait.Run(wait, worker);
  } catch (...) {
    // After a folder that could not be loaded, the listing fails for the
    // same reason: the user learns the first error, and this one is dropped.
    if (!error) error = std::current_exception();
  }
  if (error) std::rethrow_exception(error);
}

void TFolderBrowser::FileFocusChanging(TTreeNode* aOldNode, TTreeNode* aNewNode) {
  if (!aNewNode || aNewNode == aOldNode || !aNewNode->Entry()) return;
  Describe(aNewNode->Entry());
}

void TFolderBrowser::FocusFolderNode(TTreeNode* aNode) {
  if (!aNode) return;
  fFolders.SetFocusedNode(aNode);
  const QModelIndex index = fParts.folderView->Model().IndexOf(aNode);
  if (index.isValid()) fParts.folderView->scrollTo(index);
}

void TFolderBrowser::OpenFocusedFolder() {
  TTreeNode* focused = fFiles.FocusedNode();
  TDirectoryList* entry = focused ? focused->Entry() : nullptr;
  if (!entry || !entry->isFolder || !entry->NodeInFoldTr()) return;
  fSearch.Pages().SetShown(false);
  LoadFolderChildren(entry->NodeInFoldTr());
  FocusFolderNode(entry->NodeInFoldTr());
}

void TFolderBrowser::GoToFolderOf(TTreeNode* aItem) {
  if (!aItem || !aItem->Entry() || !fDocument.IsOpen() || !fRootEntry) return;
  const qint64 itemId = aItem->Entry()->id;  // the page and its nodes go below
  TPathList path;
  CollectParentIDs(*fDocument.Session(), path, itemId);
  // The path runs from the top down to the item itself; the item's folder is
  // the last folder on the way (the item may be a file, which has no node).
  TDirectoryList* current = fRootEntry.get();
  TDirectoryList* folder = nullptr;
  for (auto id = path.rbegin(); id != path.rend(); ++id) {
    TDirectoryList* next = nullptr;
    if (const TDirectoryChildren* children = current->ChildrenIfAny())
      for (const auto& child : *children)
        if (child->id == *id) {
          next = child.get();
          break;
        }
    const bool isItem = std::next(id) == path.rend();
    if (!next || (!isItem && !next->NodeInFoldTr()))
      throw std::runtime_error("The folder of this item cannot be found in the report.");
    if (isItem) break;
    folder = current = next;
    LoadFolderChildren(next->NodeInFoldTr());
  }
  if (!folder) folder = fRootEntry.get();  // a top-level item
  if (!folder->NodeInFoldTr()) return;
  // Back to browsing, whether the menu was opened by the mouse or the keyboard.
  fSearch.Pages().SetShown(false);
  FocusFolderNode(folder->NodeInFoldTr());
  // The item is selected and shown in its folder's list.
  for (TTreeNode* row : fFiles.Root()->Children())
    if (row->Entry() && row->Entry()->id == itemId) {
      fFiles.SetFocusedNode(row);
      if (QWidget* list = fFiles.View()) list->setFocus(Qt::OtherFocusReason);
      break;
    }
}

bool TFolderBrowser::FocusFolderPath(const QString& aPath) {
  if (!fRootEntry) return false;
  TDirectoryList* current = fRootEntry.get();
  for (const QString& name : aPath.split(QChar('/'), Qt::SkipEmptyParts)) {
    LoadFolderChildren(current->NodeInFoldTr());
    TDirectoryList* next = nullptr;
    if (const TDirectoryChildren* children = current->ChildrenIfAny())
      for (const auto& child : *children)
        if (child->isFolder && child->Name() == name) {
          next = child.get();
          break;
        }
    if (!next || !next->NodeInFoldTr()) return false;
    current = next;
  }
  for (TTreeNode* up = current->NodeInFoldTr()->Parent(); up; up = up->Parent()) fFolders.SetExpanded(up, true);
  fClickPending = true;
  FocusFolderNode(current->NodeInFoldTr());
  return fFolders.FocusedNode() == current->NodeInFoldTr();
}

TTreeNode* TFolderBrowser::ListedFolderNode() const {
  if (fSearch.Pages().Shown() || !fListedFolder) return nullptr;
  return fListedFolder->NodeInFoldTr();
}
