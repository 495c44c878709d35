#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "search/TSearchRows.h"

// The main window's search pages: the running search's statement and its
// rows, the page shown in the file list ("Select all" heading its results,
// all owned here), which rows the pages have shown so far, and what the
// worker reported about the page's ticks. The window fills the views; this
// keeps their state.
class TSearchPages {
public:
  static constexpr int kDefaultPageLimit = 1000;

  // Whether the file list shows search results (not a folder's contents).
  bool Shown() const { return fShown; }
  void SetShown(bool aShown) { fShown = aShown; }

  // Results per page: the extended search window's limit, else the default.
  int PageLimit() const { return fPageLimit; }
  void SetPageLimit(int aLimit) { fPageLimit = aLimit; }

  // ---- the request
  // A new search: its statement (bound) and rows; no row shown yet.
  void StartRequest(std::unique_ptr<TSQLiteStatement> aStatement, std::unique_ptr<TSearchRows> aRows);
  // The statement and its rows go (the search is exhausted or replaced).
  void ReleaseRequest();
  bool HasRequest() const { return fRequest != nullptr; }
  TSearchRows& Rows() { return *fRows; }

  // ---- the page
  // Releases the page shown so far and makes the next one's "Select all".
  TDirectoryList* NewPage();
  // Keeps the results the page's worker made, which the page's nodes show,
  // and the path of each one's folder.
  void KeepResults(std::vector<std::unique_ptr<TDirectoryList>> aEntries,
                   QHash<const TDirectoryList*, QString> aFolders) {
    fEntries = std::move(aEntries);
    fFolders = std::move(aFolders);
  }
  // The path of the folder of a result of the page shown, from the top
  // level; empty for anything else.
  QString FolderOf(const TDirectoryList* aEntry) const { return fFolders.value(aEntry); }
  // "Select all" of the page shown, or none.
  TDirectoryList* Root() const { return fRoot.get(); }
  // Whether aEntry is "Select all" or a result of the page shown.
  bool OnPage(const TDirectoryList* aEntry) const;
  void ReleasePage();

  // ---- the rows shown
  // Nothing shown yet ("0" in the window).
  void ResetRange() { fLastShown = 0; }
  // A page of aCount results was shown after the earlier ones: the range it
  // holds, "first - last", or "0 - 0" for an empty page (which starts the
  // count again).
  QString NextRange(qint64 aCount);

private:
  bool fShown = false;
  int fPageLimit = kDefaultPageLimit;
  std::unique_ptr<TSQLiteStatement> fRequest;
  std::unique_ptr<TSearchRows> fRows;  // steps fRequest: goes first
  std::unique_ptr<TDirectoryList> fRoot;
  std::vector<std::unique_ptr<TDirectoryList>> fEntries;
  QHash<const TDirectoryList*, QString> fFolders;
  qint64 fLastShown = 0;
};
