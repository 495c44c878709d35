#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "app/TSearchPages.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TMessages;
class TReportDocument;
class TSearchForm;
class TSQLiteStatement;
class TTreeNode;
class TVirtualTree;
class TWaitRunner;

// The searches of the main window: the quick search of the toolbar's box,
// the extended search window, and their pages in the file list ("Select
// all" heading each page's results), with the counts above them and "More
// results..." for the next page. Counting and reading a page run behind the
// wait window on the report's connection, lent to the worker. UI thread only.
class TSearchController {
public:
  // The window's controls that show a search.
  struct TControls {
    QWidget* window = nullptr;  // the parent of the messages
    QLineEdit* text = nullptr;  // the quick search's box
    QGroupBox* more = nullptr;  // the counts and the button, under the list
    QLabel* found = nullptr;
    QLabel* shown = nullptr;
    QPushButton* moreButton = nullptr;
    QAction* moreAction = nullptr;  // in the file list's context menu
  };
  // aPageGoing is told before the page shown is released, so that nothing
  // keeps pointing at its entries.
  TSearchController(TReportDocument& aDocument, TWaitRunner& aWait, TMessages& aMessages, TVirtualTree& aFiles,
                    const TControls& aControls, std::function<void()> aPageGoing);
  ~TSearchController();

  // The hidden extended search window (made by the program entry).
  void SetSearchForm(TSearchForm* aForm) { fSearchForm = aForm; }

  // The quick search of the box's text; the first page is shown.
  void QuickSearch();
  // The extended search window, opened for aFolder (the focused folder, or
  // none); its search, when the user starts one.
  void FullSearch(TTreeNode* aFolder);
  // The next page of the running search.
  void MoreResults();

  // The file list goes back to a folder's contents: no counts, no "More
  // results...".
  void LeavePages();
  // The report closes: nothing of its searches stays on screen (no page,
  // counts, "More results..." or quick-search text).
  void Forget();
  // The page shown goes (its nodes must be gone from the file list).
  void ReleasePage();
  // The running search's statement goes.
  void ReleaseRequest() { fPages.ReleaseRequest(); }

  const TSearchPages& Pages() const { return fPages; }
  TSearchPages& Pages() { return fPages; }
  // The "Select all" node of the page the file list shows, or nullptr.
  TTreeNode* ShownSelectAll() const;

private:
  // Empties the file list of a search that could not run, with its counters
  // and "More results...".
  void ForgetPage();
  // Runs the prepared search: counts the matches and shows the first page.
  void Start(std::unique_ptr<TSQLiteStatement> aStatement, const QStringList& aParameters, bool aQuick);

  TReportDocument& fDocument;
  TWaitRunner& fWait;
  TMessages& fMessages;
  TVirtualTree& fFiles;
  TControls fControls;
  std::function<void()> fPageGoing;
  TSearchForm* fSearchForm = nullptr;
  TSearchPages fPages;
};
