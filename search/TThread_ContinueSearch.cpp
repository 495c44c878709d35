#include "search/TThread_ContinueSearch.h"

#include <utility>

#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "browse/TFolderPaths.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "report/TSQLiteDatabase.h"
#include "search/TSearchRows.h"
#include "tree/TVirtualTree.h"

TThread_ContinueSearch::TThread_ContinueSearch(TReportSession& aReport, TSearchRows& aRows, TVirtualTree& aTree,
                                               TTreeNode* aParent, int aLimit, TWaitStatus* aWF)
    : TWorkerThread(aWF), fRows(aRows), fLimit(aLimit), fTree(aTree), fParent(aParent), fReport(aReport) {}

void TThread_ContinueSearch::Execute() {
  std::vector<TResult> batch;
  // Results are added with the ticks the store gives them; "Select all" is
  // set from them once the page is complete.
  auto flush = [&] {
    if (!batch.empty()) fHandBack.Give(std::exchange(batch, {}));
  };

  // The last step's result, "no row" until a step delivers one: a page of
  // size 0 already tells that nothing more will come.
  bool exhausted = true;
  try {
    // The first page's rows were kept from the count: no statement holds the
    // report's lock while their comments, folders and ticks are read.
    const TSQLiteConnection::TReadTransaction reading(fReport.DB());
    TCommentReader comments(fReport.DB());
    TFolderPaths folders(fReport.DB());
    TInheritedCheckReader ticks(fReport);
    int delivered = 0;
    while (fLimit > delivered) {
      std::unique_ptr<TDirectoryList> entry = fRows.Next();
      exhausted = !entry;
      if (exhausted) break;
      QString folder;
      try {
        entry->GetHasComment(comments);
        folder = folders.Of(entry->id_parent);
      } catch (const ESQLiteError&) {
        ++fPage.leftOut;  // a result that cannot be read is left out, and counted
        continue;
      }
      // A tick that cannot be read ends the page, as a step error does.
      TCheckState state = TCheckState::csUncheckedNormal, forFolder = TCheckState::csUncheckedNormal;
      const bool found = ticks.Read(state, forFolder, entry->id);
      fPage.folders.insert(entry.get(), folder);
      fPage.entries.push_back(std::move(entry));
      batch.push_back({fPage.entries.back().get(), found, state});
      ++delivered;
      if (int(batch.size()) >= kBatchSize) flush();
    }
  } catch (...) {
    // A step error ends the page (the next page stays offered); the rows
    // read so far are shown.
    flush();
    throw;
  }
  flush();
  fPage.exhausted = exhausted;
}

void TThread_ContinueSearch::Take(std::vector<TResult>& aBatch) {
  for (const TResult& result : aBatch) {
    try {
      TTreeNode* node = fTree.AddChild(fParent, result.entry);
      if (result.hasState) fTree.WriteCheckState(node, result.state);
    } catch (...) {
      // A result that cannot be shown is left out and counted with those
      // that could not be read; the page goes on.
      ++fNotShown;
    }
  }
}

void TThread_ContinueSearch::Ended() {
  fHandBack.TakeRest();
  fPage.leftOut += fNotShown;
}
