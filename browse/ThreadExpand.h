#pragma once

#include "common/TCheckState.h"
#include "common/TWorkerThread.h"
#include "marks/TReportSession.h"

class TDirectoryList;
class TSQLiteConnection;
class TTreeNode;
class TVirtualTree;

// Loads the children of one folder of the folder tree: reads the rows,
// builds the entries and hands the new nodes to the UI thread in batches.
// Folders get visible nodes (with an expand button when they hold
// subfolders), each showing the tick the store gives it: its own row's, else
// the one the folder passes on; files get no node. Nothing is stored. Rows
// that cannot be read are left out, and ERowsLeftOut says how many once the
// rest is shown.
//
// Created on the UI thread (which reads the node there) and run while the UI
// thread waits in the wait window; the connection is used by this thread only
// meanwhile. When the folder's rows cannot be read (a damaged page), what was
// read so far is shown and the engine's error leaves RunBehind.
class ThreadExpand : public TWorkerThread {
  Q_OBJECT
public:
  ThreadExpand(TTreeNode* aNode, TVirtualTree& aTree, TReportSession& aReport, TWaitStatus* aWF, qint64 aID);

  // New nodes are handed to the UI thread this many at a time.
  static constexpr int kBatchSize = 500;

protected:
  void Execute() override;

private:
  TTreeNode* fNode;
  TVirtualTree& fTree;
  TReportSession& fReport;
  qint64 fID;
  TDirectoryList* fFolder;
  TCheckState fOldState;
};
