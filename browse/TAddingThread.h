#pragma once

#include "common/TCheckState.h"
#include "common/TWorkerThread.h"
#include "marks/TReportSession.h"

class TDirectoryList;
class TSQLiteConnection;
class TVirtualTree;

// Fills the file list with the loaded children of one folder, in load order,
// each with the state it shows: its own stored tick, else the one it inherits
// from the folder. Counts down "Remain: " on the wait window every 500
// entries. Nodes go to the UI thread in batches; no tick event runs.
class TAddingThread : public TWorkerThread {
  Q_OBJECT
public:
  // aFolderNodeState: the state of the folder's node in the folder tree.
  TAddingThread(TReportSession& aReport, TDirectoryList* aData, TVirtualTree& aTv_FilesTree,
                TCheckState aFolderNodeState, TWaitStatus* aWF);

  static constexpr int kBatchSize = 500;
  // The status text; the number of entries still to add follows it.
  static const char* const kStatusText;

protected:
  void Execute() override;

private:
  TReportSession& fReport;
  TDirectoryList* fData;
  TVirtualTree& fTv_FilesTree;
  TCheckState fFolderNodeState;
};
