/*
 * Plays one round of user work on an open main window through its own views and buttons, and
 * compares what the views show with what the report's database stores. RunUserRound goes from
 * browsing to a quick search with ticks, then a folder tick and the export, so the export comes
 * after the marks made before it. Mismatches are added to the result as text and the round goes
 * on, which leaves the verdict to the caller. A step may leave the report closed, so the steps ask
 * IsReportOpen again before they touch the database.
 */
#include "tests/reliability/ReliabilityScenario.h"

#include <QLineEdit>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeNode.h"
#include "tree/TTreeView.h"

namespace {
constexpr int kMaxFoldersVisited = 6;

TTreeView* folderView(TMainForm& aForm) { return Part<TTreeView>(aForm, "tv_FolderTree"); }
TListView* fileView(TMainForm& aForm) { return Part<TListView>(aForm, "tv_FilesTree"); }

QString describe(const TDirectoryList* aEntry) {
  return QStringLiteral("%1 (%2)").arg(aEntry->Name().left(40)).arg(aEntry->id);
}
}  // namespace

TDirectoryList* LoadedChild(TDirectoryList* aParent, qint64 aId) {
  if (!aParent) return nullptr;
  // Looks only at children already loaded and loads none itself, so null can also mean that the
  // parent was not read yet.
  if (const TDirectoryChildren* children = aParent->ChildrenIfAny())
    for (const auto& child : *children)
      if (child && child->id == aId) return child.get();
  return nullptr;
}

namespace {
// Clicks aNode's row in the folder tree, the folders above it opened first,
// as a user does.
void clickFolderRow(TMainForm& aForm, TTreeNode* aNode) {
  std::vector<TTreeNode*> above;
  // Inserting at the front puts the outermost folder first: for C inside B inside A the list grows
  // from [B] to [A, B]. A is then expanded before B, whose row shows only once A is open.
  for (TTreeNode* up = aNode->Parent(); up && !up->IsRoot(); up = up->Parent()) above.insert(above.begin(), up);
  for (TTreeNode* up : above) ExpandRow(folderView(aForm), up);
  ClickRow(folderView(aForm), aNode);
}
}  // namespace

// aFolder must have a node in the folder tree, as the node is used without a check. The root entry
// gets no detour, since there is no other row to go by.
void ShowFolder(TMainForm& aForm, TDirectoryList* aFolder) {
  // A click on the node that has the focus already changes nothing: go by the root.
  if (aForm.FolderTree().FocusedNode() == aFolder->NodeInFoldTr() && aForm.RootEntry() != aFolder)
    clickFolderRow(aForm, aForm.RootEntry()->NodeInFoldTr());
  clickFolderRow(aForm, aFolder->NodeInFoldTr());
}

// Reads through the window's own connection, so it also sees changes not yet committed. The report
// must be open; -1 means that the item has no row.
int StoredState(TMainForm& aForm, qint64 aId) {
  TSQLiteStatement row = aForm.Report()->DB().Prepare("SELECT checked FROM check_and_comment_map WHERE fileID = ?;");
  row.BindInt64(1, aId);
  return row.Step() ? int(row.ColumnInt64(0)) : -1;
}

QStringList ListedNames(TMainForm& aForm) {
  QStringList names;
  for (TTreeNode* node : aForm.FilesTree().Root()->Children())
    if (node->Entry()) names << node->Entry()->Name();
  return names;
}

void RunUserRound(TMainForm& aForm, const QString& aSearch, TScenarioResult& aResult) {
  aResult.opened = aForm.IsReportOpen();
  if (!aResult.opened || !aForm.RootEntry()) return;

  // Browse: the top level, each top-level folder and its first subfolder.
  std::vector<TTreeNode*> topFolders;
  if (const TDirectoryChildren* top = aForm.RootEntry()->ChildrenIfAny())
    for (const auto& entry : *top)
      if (entry && entry->isFolder && entry->NodeInFoldTr() && topFolders.size() < size_t(kMaxFoldersVisited))
        topFolders.push_back(entry->NodeInFoldTr());
  for (TTreeNode* node : topFolders) {
    FocusRow(folderView(aForm), node);
    if (aForm.CurrentEntry() != node->Entry())
      aResult.problems << QStringLiteral("focusing %1 did not make it current").arg(describe(node->Entry()));
    // Ends the whole round, not just the browsing: no search, tick or export follows.
    if (!aForm.IsReportOpen()) return;
    if (const TDirectoryChildren* children = node->Entry()->ChildrenIfAny())
      for (const auto& child : *children)
        if (child && child->isFolder && child->NodeInFoldTr()) {
          ExpandRow(folderView(aForm), child->NodeInFoldTr());
          break;
        }
  }

  // A quick search and a tick on its first result.
  Part<QLineEdit>(aForm, "edit_Search")->setText(aSearch);
  ClickButton(aForm, "tb_FastSearch");
  TTreeNode* searchRoot = aForm.FilesTree().Root()->FirstChild();
  if (aForm.SearchPages().Shown() && searchRoot && searchRoot->FirstChild()) {
    TTreeNode* first = searchRoot->FirstChild();
    // Taken before the click, so the lookup below does not depend on the node afterwards.
    const qint64 id = first->Entry()->id;
    ClickCheckBox(fileView(aForm), first);
    // The expected state is read from the view after the click, not assumed to be ticked: a result
    // that was ticked already may change the other way.
    const int shown = CheckStateToInt(first->CheckState());
    if (aForm.IsReportOpen() && StoredState(aForm, id) != shown)
      aResult.problems << QStringLiteral("search result %1 shows %2, stores %3")
                              .arg(describe(first->Entry()))
                              .arg(shown)
                              .arg(StoredState(aForm, id));
    // "Select all" ticks the whole page through the tick-all worker.
    ClickCheckBox(fileView(aForm), searchRoot);
    // Each result is held against the page's own row and then against the database, so one result
    // can add two problems.
    for (TTreeNode* node : searchRoot->Children()) {
      const int state = CheckStateToInt(node->CheckState());
      if (aForm.IsReportOpen() && state != CheckStateToInt(searchRoot->CheckState()))
        aResult.problems << QStringLiteral("after Select all, %1 shows %2").arg(describe(node->Entry())).arg(state);
      if (aForm.IsReportOpen() && StoredState(aForm, node->Entry()->id) != state)
        aResult.problems << QStringLiteral("after Select all, %1 shows %2, stores %3")
                                .arg(describe(node->Entry()))
                                .arg(state)
                                .arg(StoredState(aForm, node->Entry()->id));
    }
  }

  // A tick on the first top-level folder in the folder tree.
  if (!topFolders.empty() && aForm.IsReportOpen()) {
    TTreeNode* node = topFolders.front();
    FocusRow(folderView(aForm), node);
    ClickCheckBox(folderView(aForm), node);
    aResult.tickedFolderId = node->Entry()->id;
    aResult.tickedFolderState = CheckStateToInt(node->CheckState());
    if (aForm.IsReportOpen() && StoredState(aForm, aResult.tickedFolderId) != aResult.tickedFolderState)
      aResult.problems << QStringLiteral("folder %1 shows %2, stores %3")
                              .arg(describe(node->Entry()))
                              .arg(aResult.tickedFolderState)
                              .arg(StoredState(aForm, aResult.tickedFolderId));
  }

  // The export.
  const QStringList& messages = aForm.Messages().Log();
  // Only messages from this position on count. With 3 messages logged before, the scan starts at
  // index 3, and an export reported in an earlier round cannot pass for this one.
  const qsizetype before = messages.size();
  if (!ClickButton(aForm, "tb_ExportBase")) aResult.problems << QStringLiteral("the export cannot be clicked");
  for (qsizetype i = before; i < messages.size(); ++i)
    if (messages.at(i).startsWith(QStringLiteral("Report created. File: "))) aResult.exported = true;
  // The export committed everything first: the report on disk holds what was exported.
  if (aResult.exported) aResult.marksAtExport = DumpQuery(aForm.CurrentReportPath(), kMarksAsExported);
}
