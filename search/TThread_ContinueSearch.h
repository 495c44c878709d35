#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "browse/TDirectoryList.h"
#include "common/THandBack.h"
#include "common/TWorkerThread.h"
#include "marks/TReportSession.h"

class TSQLiteConnection;
class TSearchRows;
class TTreeNode;
class TVirtualTree;

// Fills one page of search results: takes at most fLimit further rows of the
// search (read while counting, or stepped now), makes an entry of each row,
// reads the path of its folder and hands them back in batches, each with the tick it shows (own or
// inherited); the UI thread inserts them under the search root. Rows that
// cannot be read or shown are left out and counted (TPage::leftOut); a step error or a tick that cannot be read ends
// the page and leaves the worker (the rows shown so far stay). The caller holds the list in update mode.
class TThread_ContinueSearch : public TWorkerThread {
  Q_OBJECT
public:
  TThread_ContinueSearch(TReportSession& aReport, TSearchRows& aRows, TVirtualTree& aTree, TTreeNode* aParent,
                         int aLimit, TWaitStatus* aWF);

  static constexpr int kBatchSize = 200;

  // What the page holds once the worker has run, also after a step error.
  struct TPage {
    // The results' entries, which the nodes show: the page owns them, not
    // any folder.
    std::vector<std::unique_ptr<TDirectoryList>> entries;
    // Each result's folder, as a path of names from the top level.
    QHash<const TDirectoryList*, QString> folders;
    bool exhausted = false;  // the search has no rows left
    // Results of the page that could not be read or shown and are left out
    // (RowsLeftOutText tells the user).
    qint64 leftOut = 0;
  };
  TPage TakePage() { return std::move(fPage); }

protected:
  void Execute() override;
  void Ended() override;

private:
  // Results read, with the tick each shows when the store gave one.
  struct TResult {
    TDirectoryList* entry;
    bool hasState;
    TCheckState state;
  };
  // The UI thread's part: inserts the rows under the search root.
  void Take(std::vector<TResult>& aBatch);

  TSearchRows& fRows;
  int fLimit;
  TVirtualTree& fTree;
  TTreeNode* fParent;
  TReportSession& fReport;
  TPage fPage;
  qint64 fNotShown = 0;  // UI thread only: results Take could not insert
  THandBack<std::vector<TResult>> fHandBack{[this](std::vector<TResult>& aBatch) { Take(aBatch); }};
};
