#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/THistoryController.h"

class QToolButton;
class QWidget;
class TDirectoryList;
class TMessages;
class TReportDocument;
class TSearchController;
class TTreeNode;
class TTreeView;
class TVirtualTree;
class TWaitRunner;

// Browsing the open report: the folder tree's top level and the folders
// loaded as the user opens them, the file list filled with the focused
// folder's contents, the entry the window describes, Back, Forward and Up,
// and the ways to a folder ("Go to folder...", a double click, a path).
// Loaders read on their own connections behind the wait window and hand
// their rows back; only the UI thread inserts them. UI thread only.
class TFolderBrowser {
public:
  // What the window shows of the entry it describes, always all of it for
  // the same entry, in this order.
  struct TShow {
    // The comment box shows aEntry's comment (what was being typed is stored first).
    std::function<void(TDirectoryList*)> comment;
    // The size line and the summary describe aEntry.
    std::function<void(TDirectoryList*)> statistic;
    // The Information tab names aEntry and its folder.
    std::function<void(TDirectoryList*)> item;
    // The status bar's deleted mark follows the current entry.
    std::function<void()> deletedMark;
  };
  struct TParts {
    TWaitRunner& wait;
    TMessages& messages;
    QWidget* window;  // the parent of the messages
    TTreeView* folderView;
    QToolButton* back;
    QToolButton* forward;
  };
  TFolderBrowser(TReportDocument& aDocument, TVirtualTree& aFolders, TVirtualTree& aFiles, TSearchController& aSearch,
                 const TParts& aParts, TShow aShow);
  ~TFolderBrowser();

  // ---- a report opened or closed
  // The top level of the report just opened, as far as it can be read
  // (throws why the rest is missing), and an empty history.
  void CreateRoot();
  // Both views empty, nothing described, no history.
  void Close();

  // ---- what the views ask
  // Loads aNode's folder behind the wait window, unless it is loaded.
  void LoadFolderChildren(TTreeNode* aNode);
  // The folder tree's focus moves from aOldNode to aNewNode: the file list
  // shows its contents (a search page stays unless the move was a click).
  void FolderFocusChanging(TTreeNode* aOldNode, TTreeNode* aNewNode, bool& aAllowed);
  void FolderFocusChanged(TTreeNode* aNode) { fHistory.FocusChanged(aNode); }
  // A mouse press in the folder tree: the focus change it makes leaves a
  // search page for the folder's contents.
  void FolderClicked() { fClickPending = true; }
  void FileClicked() { fClickPending = false; }
  // The file list's focus moved to aNewNode: the window describes it.
  void FileFocusChanging(TTreeNode* aOldNode, TTreeNode* aNewNode);

  // ---- ways to a folder
  // The folder of the file list's focused row opens (a double click, Enter).
  void OpenFocusedFolder();
  // Focuses the folder that holds aItem (a row of a search page) and selects
  // and shows the item in its list.
  void GoToFolderOf(TTreeNode* aItem);
  // Loads and focuses the folder at a path of names from the top level
  // ("a/b"), as a user opening each folder would; false when a name is missing.
  bool FocusFolderPath(const QString& aPath);
  // Selects aNode in the folder tree and makes it the focused node.
  void FocusFolderNode(TTreeNode* aNode);
  THistoryController& History() { return fHistory; }
  const THistoryController& History() const { return fHistory; }

  // ---- what is shown
  TDirectoryList* RootEntry() const { return fRootEntry.get(); }
  // The entry the window describes (none for a page's "Select all").
  TDirectoryList* CurrentEntry() const { return fCurrentEntry; }
  // The entry described goes (its search page is released): nothing is
  // described until the user chooses an item.
  void ForgetCurrentEntry() { Describe(nullptr); }
  // The folder-tree node whose contents the file list shows, or nullptr
  // (a search page is shown).
  TTreeNode* ListedFolderNode() const;

private:
  // The window describes aEntry (none: nothing) in every part at once.
  void Describe(TDirectoryList* aEntry);

  TReportDocument& fDocument;
  TVirtualTree& fFolders;
  TVirtualTree& fFiles;
  TSearchController& fSearch;
  TParts fParts;
  TShow fShow;
  THistoryController fHistory;
  std::unique_ptr<TDirectoryList> fRootEntry;
  TDirectoryList* fCurrentEntry = nullptr;
  // The folder whose contents the file list shows (when no search page does).
  TDirectoryList* fListedFolder = nullptr;
  // Set by a mouse press in the folder tree, taken by the focus change it
  // makes: a click there leaves a search page for the folder's contents,
  // while keys, Back and Up keep the page in the list.
  bool fClickPending = false;
};
