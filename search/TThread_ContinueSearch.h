#pragma once

#include <memory>
#include <vector>

#include "common/TWorkerThread.h"
#include "marks/TReportSession.h"

class TDirectoryList;
class TSQLiteConnection;
class TSearchRows;
class TTreeNode;
class TVirtualTree;

// Fills one page of search results: takes at most fLimit further rows of the
// search (read while counting, or stepped now), makes an entry of each row and hands the nodes to the UI
// thread under the search root, each with the tick it shows (own or
// inherited). Posts WM_RESULT_TICKED / WM_RESULT_UNTICKED per result and
// WM_RESULTS_EXHAUSTED when the statement has no rows left, all before its
// completion message. Rows that fail are skipped; a step error ends the page.
// The file list's checking event is detached while the page fills.
class TThread_ContinueSearch : public TWorkerThread {
  Q_OBJECT
public:
  // aEntries (owned by the caller) receives the page's result entries: the
  // page owns them, not any folder.
  TThread_ContinueSearch(TReportSession& aReport, TSearchRows& aRows, TVirtualTree& aTree, TTreeNode* aParent,
                         int aLimit, TWaitStatus* aWF, QObject* aMainForm,
                         std::vector<std::unique_ptr<TDirectoryList>>* aEntries);

  static constexpr int kBatchSize = 200;

protected:
  void Execute() override;

private:
  TSearchRows& fRows;
  int fLimit;
  TVirtualTree& fTree;
  TTreeNode* fParent;
  TReportSession& fReport;
  QObject* fMF;
  std::vector<std::unique_ptr<TDirectoryList>>* fEntries;
};
