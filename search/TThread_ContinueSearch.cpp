#include "search/TThread_ContinueSearch.h"

#include "browse/TDirectoryList.h"
#include "common/UiThread.h"
#include "common/WorkMessages.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "report/TSQLiteDatabase.h"
#include "search/TSearchRows.h"
#include "tree/TVirtualTree.h"

TThread_ContinueSearch::TThread_ContinueSearch(TReportSession& aReport, TSearchRows& aRows, TVirtualTree& aTree,
                                               TTreeNode* aParent, int aLimit, TWaitStatus* aWF, QObject* aMainForm,
                                               std::vector<std::unique_ptr<TDirectoryList>>* aEntries)
    : TWorkerThread(aWF),
      fRows(aRows),
      fLimit(aLimit),
      fTree(aTree),
      fParent(aParent),
      fReport(aReport),
      fMF(aMainForm),
      fEntries(aEntries) {}

void TThread_ContinueSearch::Execute() {
  struct TPending {
    TDirectoryList* entry;
    bool hasState;
    TCheckState state;
  };
  std::vector<TPending> batch;
  // Results are added with their states set through the tree, so that its
  // tracking updates "Select all"; the checking event stays detached so that
  // none of this is stored.
  auto flush = [&] {
    if (batch.empty()) return;
    RunOnUiThread([&] {
      TVirtualTree::TDetachGuard detached(fTree, TVirtualTree::TCheckEvents::Checking);
      for (const TPending& p : batch) {
        try {
          TTreeNode* node = fTree.AddChild(fParent, p.entry);
          if (p.hasState) fTree.SetCheckState(node, p.state);
        } catch (...) {
          // One result that cannot be shown is left out; the page goes on.
        }
      }
    });
    batch.clear();
  };

  std::unique_ptr<TVirtualTree::TUpdateGuard> updating;
  RunOnUiThread([&] { updating = std::make_unique<TVirtualTree::TUpdateGuard>(fTree); });
  // The last step's result, "no row" until a step delivers one: a page of
  // size 0 already tells that nothing more will come.
  bool exhausted = true;
  try {
    TCommentReader comments(fReport.DB());
    TInheritedCheckReader ticks(fReport);
    int delivered = 0;
    while (fLimit > delivered) {
      std::unique_ptr<TDirectoryList> entry = fRows.Next();
      exhausted = !entry;
      if (exhausted) break;
      try {
        entry->GetHasComment(comments);
        TCheckState state = TCheckState::csUncheckedNormal, forFolder = TCheckState::csUncheckedNormal;
        const bool found = ticks.Read(state, forFolder, entry->id);
        fEntries->push_back(std::move(entry));
        batch.push_back({fEntries->back().get(), found, state});
        if (!found || state == TCheckState::csUncheckedNormal)
          WorkMessages::post(fMF, WorkMessages::WM_RESULT_UNTICKED);
        else if (state == TCheckState::csCheckedNormal)
          WorkMessages::post(fMF, WorkMessages::WM_RESULT_TICKED);
        ++delivered;
      } catch (const ESQLiteError&) {
        continue;
      }
      if (int(batch.size()) >= kBatchSize) flush();
    }
  } catch (...) {
    exhausted = false;  // a step error ends the page; the next page stays offered
    try {
      flush();
    } catch (...) {
      // The step's error, thrown below, is the one to report.
    }
    RunOnUiThread([&] { updating.reset(); });
    throw;
  }
  flush();
  if (exhausted) WorkMessages::post(fMF, WorkMessages::WM_RESULTS_EXHAUSTED);
  RunOnUiThread([&] { updating.reset(); });
}
