#pragma once

#include <QString>
#include <vector>

#include "common/TCheckState.h"
#include "common/THandBack.h"
#include "common/TWorkerThread.h"

class TDirectoryList;
class TVirtualTree;

// Fills the file list with the loaded children of one folder, in load order,
// each with the tick it shows: its own stored tick, else the one it inherits
// from the folder. The worker reads the ticks on a read connection of its
// own and hands them back in batches; the UI thread inserts the rows. Counts
// down "Remain: " on the wait window every 500 entries. No tick event runs.
// A tick that cannot be read ends the list with the engine's error, which
// leaves RunBehind once the rows read before it are shown.
class TAddingThread : public TWorkerThread {
  Q_OBJECT
public:
  // Made on the UI thread: the children's IDs are taken here. aReportPath:
  // the open report; aFolderNodeState: the state of the folder's node in the
  // folder tree.
  TAddingThread(const QString& aReportPath, TDirectoryList* aFolder, TVirtualTree& aFiles, TCheckState aFolderNodeState,
                TWaitStatus* aWF);

  static constexpr int kBatchSize = 500;
  // The status text; the number of entries still to add follows it.
  static const char* const kStatusText;

protected:
  void Execute() override;
  void Ended() override;

private:
  // The ticks of the children from index first on.
  struct TBatch {
    size_t first = 0;
    std::vector<TCheckState> ticks;
  };
  // The UI thread's part: inserts the rows.
  void Take(TBatch& aBatch);

  QString fReportPath;
  TDirectoryList* fFolder;  // UI thread only
  TVirtualTree& fFiles;
  qint64 fFolderId;
  std::vector<qint64> fChildIds;
  TCheckState fFolderNodeState;
  THandBack<TBatch> fHandBack{[this](TBatch& aBatch) { Take(aBatch); }};
};
