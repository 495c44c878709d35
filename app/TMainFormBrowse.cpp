// Browsing: the root of the folder tree, loading folders, filling the file
// list, focus changes, double clicks and "Go to folder...".
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTreeView>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/TEventHook.h"
#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchController.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/DateTimeValue.h"
#include "browse/ERowsLeftOut.h"
#include "browse/EntryPresentation.h"
#include "browse/Statistics.h"
#include "browse/TAddingThread.h"
#include "browse/TDirectoryList.h"
#include "browse/ThreadExpand.h"
#include "common/NativePath.h"
#include "common/TJobThread.h"
#include "marks/CheckStore.h"
#include "marks/TTickService.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

namespace {
const QString kLoadFolderText = QStringLiteral("Load folder data. Please wiat, it can take some time.");

QString errorText(const std::exception_ptr& aError) {
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}
}  // namespace

void TMainForm::ReportTreeError(const std::exception_ptr& aError) { fMessages.Error(this, errorText(aError)); }

void TMainForm::SetUpTrees() {
  using namespace EntryPresentation;
  // ---- folder tree
  TVirtualTree& folders = fFolderNodes;
  folders.SetImplicitColumnTitle(ColumnTitle(colName));
  folders.AttachView(tv_FolderTree);
  folders.SetOnGetText([](TTreeNode* aNode, int) {
    TDirectoryList* entry = aNode->Entry();
    return entry ? entry->Name() : QStringLiteral("Error");
  });
  folders.SetOnGetImage([this](TTreeNode* aNode, int) {
    TDirectoryList* entry = aNode->Entry();
    return entry ? fIconCache.Icon(GetImageIndex(*entry, fIconCache)) : QIcon();
  });
  folders.SetOnExpanding([this](TTreeNode* aNode, bool&) { LoadFolderChildren(aNode); });
  folders.SetOnFocusChanging(
      [this](TTreeNode* aOld, TTreeNode* aNew, bool& aAllowed) { ShowFolderContents(aOld, aNew, aAllowed); });
  folders.SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { tv_FolderTreeChecking(aNode, aState); });
  folders.SetOnFocusChanged([this](TTreeNode* aNode) { tv_FolderTreeFocusChanged(aNode); });
  folders.SetOnAfterItemPaint(
      [this](QPainter& aPainter, TTreeNode* aNode, const QRect& aRect) { PaintMarks(aPainter, aNode, aRect); });
  folders.SetOnError([this](const std::exception_ptr& aError) { ReportTreeError(aError); });
  tv_FolderTree->SetOnMouseDown([this](QMouseEvent*, TTreeNode*) { ClickPending = true; });

  // ---- file list
  TVirtualTree& files = fFileNodes;
  files.AttachView(tv_FilesTree);
  std::vector<TVirtualTree::TColumn> columns;
  const int widths[] = {300, 150, 150, 150, 150, 121};
  for (int i = 0; i < FilesColumnCount; ++i) {
    TVirtualTree::TColumn column;
    column.Text = ColumnTitle(i);
    column.Width = widths[i];
    if (i == colSize) column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns.push_back(column);
  }
  files.SetColumns(std::move(columns));
  files.SetSortAfterUpdate(true);
  files.SetOnGetText([this](TTreeNode* aNode, int aColumn) {
    TDirectoryList* entry = aNode->Entry();
    return entry ? FilesCellText(*entry, aColumn, fIconCache.TypeNames()) : QStringLiteral("Error");
  });
  files.SetOnGetImage([this](TTreeNode* aNode, int aColumn) {
    TDirectoryList* entry = aNode->Entry();
    return entry && aColumn == colName ? fIconCache.Icon(GetImageIndex(*entry, fIconCache)) : QIcon();
  });
  files.SetOnCompareNodes([this](TTreeNode* aLeft, TTreeNode* aRight, int aColumn) {
    return aLeft->Entry() && aRight->Entry()
               ? CompareEntries(*aLeft->Entry(), *aRight->Entry(), aColumn, fIconCache.TypeNames())
               : 0;
  });
  // Sizes, dates and (ranked) types sort as numbers, without visiting the
  // entries again for every comparison.
  files.SetOnSortKey([this](TTreeNode* aNode, int aColumn) -> std::optional<qint64> {
    const TDirectoryList* entry = aNode->Entry();
    if (!entry) return std::nullopt;
    if (aColumn != colType) return NumericSortKey(*entry, aColumn);
    if (entry->isFolder) return std::numeric_limits<qint64>::max();  // after every file
    const int rank = fIconCache.TypeRank(entry->f_im_ind);
    return rank >= 0 ? std::optional<qint64>(rank) : std::nullopt;
  });
  files.SetOnBeforeSort([this](TTreeNode* aParent, int aColumn) {
    if (aColumn != colType) return;
    for (TTreeNode* child : aParent->Children())
      if (TDirectoryList* entry = child->Entry()) GetImageIndex(*entry, fIconCache);
    fIconCache.RankTypeNames();
  });
  files.SetOnFocusChanging([this](TTreeNode* aOld, TTreeNode* aNew, bool&) { tv_FilesTreeFocusChanging(aOld, aNew); });
  files.SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { tv_FilesTreeChecking(aNode, aState); });
  files.SetOnAfterItemPaint(
      [this](QPainter& aPainter, TTreeNode* aNode, const QRect& aRect) { PaintMarks(aPainter, aNode, aRect); });
  files.SetOnError([this](const std::exception_ptr& aError) { ReportTreeError(aError); });
  tv_FilesTree->header()->setSectionsClickable(true);
  tv_FilesTree->SetOnHeaderClick([this](int aColumn) { tv_FilesTreeHeaderClick(aColumn); });
  tv_FilesTree->SetOnMouseDown([this](QMouseEvent* aEvent, TTreeNode*) {
    ClickPending = false;  // a press here is none in the folder tree
    if (aEvent->button() == Qt::RightButton) fFilesPopupRow = tv_FilesTree->indexAt(aEvent->position().toPoint());
  });
  // Enter opens a folder row as a double click does; the Menu key and
  // Shift+F10 open the context menu on the current row.
  new TEventHook(tv_FilesTree, [this](QEvent* aEvent) {
    const bool keyboardMenu = aEvent->type() == QEvent::ContextMenu &&
                              static_cast<QContextMenuEvent*>(aEvent)->reason() == QContextMenuEvent::Keyboard;
    if (aEvent->type() != QEvent::KeyPress && !keyboardMenu) return false;
    const auto* key = static_cast<QKeyEvent*>(aEvent);
    const Qt::KeyboardModifiers modifiers = keyboardMenu ? Qt::NoModifier : key->modifiers() & ~Qt::KeypadModifier;
    if (keyboardMenu || (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
      const QModelIndex current = tv_FilesTree->currentIndex();
      const QRect row = tv_FilesTree->visualRect(current.siblingAtColumn(0));
      ShowFilesPopup(current, current.isValid() ? row.center() : QPoint(0, 0));
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
      fMessages.Handle(this, [this] { tv_FilesTreeDblClick(); });
      return true;
    }
    return false;
  });
  connect(tv_FilesTree, &QAbstractItemView::doubleClicked, this,
          [this] { fMessages.Handle(this, [this] { tv_FilesTreeDblClick(); }); });
  connect(mi_GoToFolder, &QAction::triggered, this, [this] { fMessages.Handle(this, [this] { GoToEntryFolder(); }); });
}

void TMainForm::InitializeTrees() { fIconCache.BuildIconList(); }

void TMainForm::CreateRoot() {
  HistoryNew();
  TVirtualTree::TUpdateGuard updating(fFolderNodes);
  const double now = CurrentDateTimeValue();
  fRootEntry = TDirectoryList::Make(NativePath::Shown(NativePath::FileName(CurrentReportPath())), RootEntryID, 0, 0,
                                    true, false, 0, now, now, now);
  TTreeNode* node = fFolderNodes.AddChild(nullptr, fRootEntry.get(), false, true);
  fRootEntry->SetNodeInFoldTr(node);
  fFolderNodes.WriteCheckState(node, TTickService(*Report()).EffectiveTick(RootEntryID));
  // Entries read their comment flag at creation: the root shows its mark at once.
  fRootEntry->GetHasComment(Report()->DB());
  // The top level shows what could be read; an error says why the rest is missing.
  fFolderNodes.SetExpanded(node, true);
}

void TMainForm::LoadFolderChildren(TTreeNode* aNode) {
  TDirectoryList* entry = aNode ? aNode->Entry() : nullptr;
  if (!entry || !Report()) return;
  const TDirectoryChildren* loaded = entry->ChildrenIfAny();
  if (loaded && !loaded->empty()) return;
  TVirtualTree::TUpdateGuard foldersUpdating(fFolderNodes), filesUpdating(fFileNodes);
  TWaitForm* wait = fWait.Prepare(kLoadFolderText);
  // The folder shows what could be read; the user learns why the rest is
  // missing. Rows left out do not stop a walk through the folder.
  ThreadExpand worker(aNode, fFolderNodes, Report()->Path(), wait);
  try {
    fWait.Run(wait, worker);
  } catch (const ERowsLeftOut& e) {
    fMessages.Error(this, QString::fromUtf8(e.what()));
  }
}

void TMainForm::ShowFolderContents(TTreeNode* aOldNode, TTreeNode* aNewNode, bool& aAllowed) {
  if (!aNewNode) return;
  TDirectoryList* entry = aNewNode->Entry();
  ShowComment(entry);
  fSearch->LeavePages();
  const bool clicked = std::exchange(ClickPending, false);
  if (!(aAllowed && (!fSearch->Pages().Shown() || clicked) && aNewNode != aOldNode)) return;
  if (!entry) return;
  fSearch->Pages().SetShown(false);
  fCurrentEntry = entry;
  FillStatistic(entry);

  TVirtualTree::TUpdateGuard foldersUpdating(fFolderNodes), filesUpdating(fFileNodes);
  // A folder whose rows cannot all be read lists what could be, then says why.
  std::exception_ptr error;
  try {
    LoadFolderChildren(aNewNode);
  } catch (...) {
    error = std::current_exception();
  }
  TWaitForm* wait = fWait.Prepare(QString::fromLatin1(TAddingThread::kStatusText));
  fFileNodes.Clear();
  ReleaseSearchPage();
  fListedFolder = entry;
  TAddingThread worker(Report()->Path(), entry, fFileNodes, aNewNode->CheckState(), wait);
  try {
    fWait.Run(wait, worker);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  DrawDeletedMark();
  if (error) std::rethrow_exception(error);
}

void TMainForm::tv_FilesTreeFocusChanging(TTreeNode* aOldNode, TTreeNode* aNewNode) {
  if (!aNewNode || aNewNode == aOldNode || !aNewNode->Entry()) return;
  fCurrentEntry = aNewNode->Entry();
  FillStatistic(fCurrentEntry);
  ShowComment(fCurrentEntry);
  DrawDeletedMark();
}

void TMainForm::FocusFolderNode(TTreeNode* aNode) {
  if (!aNode) return;
  fFolderNodes.SetFocusedNode(aNode);
  const QModelIndex index = tv_FolderTree->Model().IndexOf(aNode);
  if (index.isValid()) tv_FolderTree->scrollTo(index);
}

void TMainForm::tv_FilesTreeDblClick() {
  TTreeNode* focused = fFileNodes.FocusedNode();
  TDirectoryList* entry = focused ? focused->Entry() : nullptr;
  if (!entry || !entry->isFolder || !entry->NodeInFoldTr()) return;
  fSearch->Pages().SetShown(false);
  LoadFolderChildren(entry->NodeInFoldTr());
  FocusFolderNode(entry->NodeInFoldTr());
}

void TMainForm::ShowFilesPopup(const QModelIndex& aRow, const QPoint& aViewportPos) {
  fFilesPopupRow = aRow.siblingAtColumn(0);
  pm_FilesTreePopupMenu->popup(tv_FilesTree->viewport()->mapToGlobal(aViewportPos));
}

void TMainForm::GoToEntryFolder() {
  if (!fFilesPopupRow.isValid() || !Report() || !fRootEntry) return;
  TTreeNode* clicked = tv_FilesTree->Model().NodeOf(fFilesPopupRow);
  if (!clicked || !clicked->Entry()) return;
  TPathList path;
  CollectParentIDs(*Report(), path, clicked->Entry()->id);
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
  fSearch->Pages().SetShown(false);
  FocusFolderNode(folder->NodeInFoldTr());
}

void TMainForm::FillStatistic(TDirectoryList* aEntry) {
  if (!aEntry) return;
  qint64 size = aEntry->size;
  if (aEntry->isFolder && Report()) size = GetChildrenSize(Report()->DB(), aEntry->id);
  lbl_sizeLabel->setText(EntryPresentation::SizeDisplayText(size));
  fTickedSummary->EntryShown(aEntry->id, aEntry->isFolder && aEntry != fSearch->Pages().Root());
}

bool TMainForm::FocusFolderPath(const QString& aPath) {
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
  for (TTreeNode* up = current->NodeInFoldTr()->Parent(); up; up = up->Parent()) fFolderNodes.SetExpanded(up, true);
  ClickPending = true;
  FocusFolderNode(current->NodeInFoldTr());
  return fFolderNodes.FocusedNode() == current->NodeInFoldTr();
}
