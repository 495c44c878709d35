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
#include "app/TFolderBrowser.h"
#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchController.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/DateTimeValue.h"
#include "browse/EntryPresentation.h"
#include "browse/Statistics.h"
#include "browse/TAddingThread.h"
#include "browse/TDirectoryList.h"
#include "browse/TFolderPaths.h"
#include "browse/ThreadExpand.h"
#include "common/NativePath.h"
#include "common/TJobThread.h"
#include "marks/CheckStore.h"
#include "marks/TTickService.h"
#include "report/ErrorAdvice.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

namespace {
const QString kLoadFolderText = QStringLiteral("Load folder data. Please wiat, it can take some time.");

// The exception is rethrown because an exception_ptr can only be examined by catching it again.
// aError must hold an exception: rethrowing a null one is undefined behaviour.
QString errorText(const std::exception_ptr& aError) {
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    return ErrorAdvice::Text(e);
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to take over.
    return QStringLiteral("Unknown error");
  }
}
}  // namespace

void TMainForm::ReportTreeError(const std::exception_ptr& aError) { fMessages.Error(this, errorText(aError)); }

// Binds both trees to their data and handlers. The callbacks capture only this and look up
// fBrowser, fSearch and the rest when they run, so those objects have to exist before the first
// callback, not before this call. The two views and mi_GoToFolder are used at once and must
// already be made.
void TMainForm::SetUpTrees() {
  using namespace EntryPresentation;
  // ---- folder tree
  TVirtualTree& folders = fFolderNodes;
  folders.SetImplicitColumnTitle(ColumnTitle(colName));
  folders.AttachView(tv_FolderTree);
  folders.SetOnGetText([](TTreeNode* aNode, int) {
    TDirectoryList* entry = aNode->Entry();
    // A node may have no entry. It then shows this text and an empty icon, so neither callback
    // dereferences null.
    return entry ? entry->Name() : QStringLiteral("Error");
  });
  folders.SetOnGetImage([this](TTreeNode* aNode, int) {
    TDirectoryList* entry = aNode->Entry();
    return entry ? fIconCache.Icon(GetImageIndex(*entry, fIconCache)) : QIcon();
  });
  folders.SetOnExpanding([this](TTreeNode* aNode, bool&) { fBrowser->LoadFolderChildren(aNode); });
  // aAllowed is handed on, so the browser can refuse to leave the current folder. The file list's
  // counterpart leaves its flag untouched.
  folders.SetOnFocusChanging([this](TTreeNode* aOld, TTreeNode* aNew, bool& aAllowed) {
    fBrowser->FolderFocusChanging(aOld, aNew, aAllowed);
  });
  folders.SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { tv_FolderTreeChecking(aNode, aState); });
  folders.SetOnFocusChanged([this](TTreeNode* aNode) { fBrowser->FolderFocusChanged(aNode); });
  folders.SetOnAfterItemPaint(
      [this](QPainter& aPainter, TTreeNode* aNode, const QRect& aRect) { PaintMarks(aPainter, aNode, aRect); });
  folders.SetOnError([this](const std::exception_ptr& aError) { ReportTreeError(aError); });
  tv_FolderTree->SetOnMouseDown([this](QMouseEvent*, TTreeNode*) { fBrowser->FolderClicked(); });

  // ---- file list
  TVirtualTree& files = fFileNodes;
  files.AttachView(tv_FilesTree);
  std::vector<TVirtualTree::TColumn> columns;
  // Indexed by column number, so there must be at least FilesColumnCount widths here, in the order
  // of the column constants. A new column needs its own width.
  const int widths[] = {300, 150, 150, 150, 150, 121, 250};
  for (int i = 0; i < FilesColumnCount; ++i) {
    TVirtualTree::TColumn column;
    column.Text = ColumnTitle(i);
    column.Width = widths[i];
    if (i == colSize) column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    column.Visible = i != colFolder;  // the search shows it
    columns.push_back(column);
  }
  // The columns are set before the header section is moved. moveSection takes visual positions,
  // and these match the column numbers only while no section has been moved.
  files.SetColumns(std::move(columns));
  // Beside the name it tells results of the same name apart.
  tv_FilesTree->header()->moveSection(colFolder, colName + 1);
  files.SetSortAfterUpdate(true);
  files.SetOnGetText([this](TTreeNode* aNode, int aColumn) {
    TDirectoryList* entry = aNode->Entry();
    if (!entry) return QStringLiteral("Error");
    // "Select all" is no file: it has a name and nothing else to show.
    if (entry == fSearch->Pages().Root() && aColumn != colName) return QString();
    // The folder text comes from the search pages, not from the entry itself.
    if (aColumn == colFolder) return fSearch->Pages().FolderOf(entry);
    return FilesCellText(*entry, aColumn, fIconCache.TypeNames());
  });
  files.SetOnGetImage([this](TTreeNode* aNode, int aColumn) {
    TDirectoryList* entry = aNode->Entry();
    return entry && aColumn == colName ? fIconCache.Icon(GetImageIndex(*entry, fIconCache)) : QIcon();
  });
  // Nodes without an entry compare as equal to anything. The folder column is compared by the same
  // text that its cells show; the other columns are left to CompareEntries.
  files.SetOnCompareNodes([this](TTreeNode* aLeft, TTreeNode* aRight, int aColumn) {
    if (!aLeft->Entry() || !aRight->Entry()) return 0;
    if (aColumn == colFolder)
      return CompareNames(fSearch->Pages().FolderOf(aLeft->Entry()), fSearch->Pages().FolderOf(aRight->Entry()));
    return CompareEntries(*aLeft->Entry(), *aRight->Entry(), aColumn, fIconCache.TypeNames());
  });
  // Sizes, dates and (ranked) types sort as numbers, without visiting the
  // entries again for every comparison.
  files.SetOnSortKey([this](TTreeNode* aNode, int aColumn) -> std::optional<qint64> {
    const TDirectoryList* entry = aNode->Entry();
    if (!entry) return std::nullopt;
    if (aColumn != colType) return NumericSortKey(*entry, aColumn);
    if (entry->isFolder) return std::numeric_limits<qint64>::max();  // after every file
    // The key reads f_im_ind as it stands and does not work it out, so it depends on the
    // before-sort step having run for these rows. A negative rank gives no key. For example, ranks
    // 0 and 3 sort in that order, with folders behind both at the largest qint64.
    const int rank = fIconCache.TypeRank(entry->f_im_ind);
    return rank >= 0 ? std::optional<qint64>(rank) : std::nullopt;
  });
  files.SetOnBeforeSort([this](TTreeNode* aParent, int aColumn) {
    // Only the type column needs preparing. Its image indexes are resolved for all children first,
    // with the results dropped, and the type names are ranked after that, so that the sort keys
    // find a rank.
    if (aColumn != colType) return;
    for (TTreeNode* child : aParent->Children())
      if (TDirectoryList* entry = child->Entry()) GetImageIndex(*entry, fIconCache);
    fIconCache.RankTypeNames();
  });
  files.SetOnFocusChanging(
      [this](TTreeNode* aOld, TTreeNode* aNew, bool&) { fBrowser->FileFocusChanging(aOld, aNew); });
  files.SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { tv_FilesTreeChecking(aNode, aState); });
  files.SetOnAfterItemPaint(
      [this](QPainter& aPainter, TTreeNode* aNode, const QRect& aRect) { PaintMarks(aPainter, aNode, aRect); });
  files.SetOnError([this](const std::exception_ptr& aError) { ReportTreeError(aError); });
  tv_FilesTree->header()->setSectionsClickable(true);
  tv_FilesTree->SetOnHeaderClick([this](int aColumn) { tv_FilesTreeHeaderClick(aColumn); });
  tv_FilesTree->SetOnMouseDown([this](QMouseEvent* aEvent, TTreeNode*) {
    fBrowser->FileClicked();  // a press here is none in the folder tree
    // Remembers the row under the pointer for "Go to folder...". A right press on empty space
    // stores an invalid index, which GoToEntryFolder ignores.
    if (aEvent->button() == Qt::RightButton) fFilesPopupRow = tv_FilesTree->indexAt(aEvent->position().toPoint());
  });
  // Enter opens a folder row as a double click does; the Menu key and
  // Shift+F10 open the context menu on the current row.
  new TEventHook(tv_FilesTree, [this](QEvent* aEvent) {
    // Only a context menu event raised from the keyboard is taken here; one raised by the mouse
    // falls through with false.
    const bool keyboardMenu = aEvent->type() == QEvent::ContextMenu &&
                              static_cast<QContextMenuEvent*>(aEvent)->reason() == QContextMenuEvent::Keyboard;
    if (aEvent->type() != QEvent::KeyPress && !keyboardMenu) return false;
    // The pointer is a real key event only when keyboardMenu is false. Every use below is
    // therefore guarded by that flag, and the order of the conditions matters.
    const auto* key = static_cast<QKeyEvent*>(aEvent);
    // The keypad flag is removed so that Enter on the numeric keypad, which carries it, still
    // counts as a key without modifiers.
    const Qt::KeyboardModifiers modifiers = keyboardMenu ? Qt::NoModifier : key->modifiers() & ~Qt::KeypadModifier;
    if (keyboardMenu || (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
      const QModelIndex current = tv_FilesTree->currentIndex();
      const QRect row = tv_FilesTree->visualRect(current.siblingAtColumn(0));
      // The menu opens at the middle of the current row's first column, or at the viewport's top
      // left corner when there is no current row.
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

// No row is passed on: the browser works from the focused one, which lets a double click and Enter
// share this handler.
void TMainForm::tv_FilesTreeDblClick() { fBrowser->OpenFocusedFolder(); }

void TMainForm::ShowFilesPopup(const QModelIndex& aRow, const QPoint& aViewportPos) {
  // Stored before the menu appears, because popup() returns at once and the chosen action runs
  // later. An invalid aRow leaves an invalid index here.
  fFilesPopupRow = aRow.siblingAtColumn(0);
  pm_FilesTreePopupMenu->popup(tv_FilesTree->viewport()->mapToGlobal(aViewportPos));
}

void TMainForm::GoToEntryFolder() {
  // The persistent index turns invalid if its row was removed while the menu was open; nothing
  // happens then.
  if (fFilesPopupRow.isValid()) fBrowser->GoToFolderOf(tv_FilesTree->Model().NodeOf(fFilesPopupRow));
}

void TMainForm::FillStatistic(TDirectoryList* aEntry) {
  if (!aEntry) {
    lbl_sizeLabel->clear();
    fTickedSummary->EntryShown(0, false);
    return;
  }
  qint64 size = aEntry->size;
  // A folder's size is calculated from the report's database by its id. Files, and folders when no
  // report is open, show the size held in the entry.
  if (aEntry->isFolder && Report()) size = GetChildrenSize(Report()->DB(), aEntry->id);
  lbl_sizeLabel->setText(EntryPresentation::SizeDisplayText(size));
  // The "Select all" root of a search page is never passed as a folder, whatever its isFolder
  // says.
  fTickedSummary->EntryShown(aEntry->id, aEntry->isFolder && aEntry != fSearch->Pages().Root());
}

void TMainForm::ShowItem(TDirectoryList* aEntry) {
  const TSearchPages& pages = fSearch->Pages();
  // No entry, the "Select all" root and a closed report are treated alike: the name and its tool
  // tip are emptied and the user is asked to choose something.
  if (!aEntry || aEntry == pages.Root() || !Report()) {
    lbl_ItemName->clear();
    lbl_ItemName->setToolTip(QString());
    lbl_CommentOwner->setText(QStringLiteral("Comment: choose a file or folder first"));
    return;
  }
  const QString name = aEntry->Name();
  QString place;
  if (aEntry->id == RootEntryID) {
    place = QStringLiteral("the whole drive");
  } else {
    // A search result takes its folder from the page; any other entry has it looked up in the
    // database from its parent's id. An entry "a.txt" with the folder text "docs" is shown as
    // "a.txt — in docs", and with an empty text as "a.txt — at the top level".
    const QString folder =
        pages.OnPage(aEntry) ? pages.FolderOf(aEntry) : TFolderPaths(Report()->DB()).Of(aEntry->id_parent);
    place = folder.isEmpty() ? QStringLiteral("at the top level") : QStringLiteral("in ") + folder;
  }
  lbl_ItemName->setText(name + QStringLiteral(" — ") + place);
  lbl_ItemName->setToolTip(lbl_ItemName->text());
  lbl_CommentOwner->setText(QStringLiteral("Comment on ") + name + QStringLiteral(":"));
}

bool TMainForm::FocusFolderPath(const QString& aPath) { return fBrowser->FocusFolderPath(aPath); }
