#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "browse/TDirectoryList.h"
#include "common/TCheckState.h"
#include "common/THandBack.h"
#include "common/TWorkerThread.h"

class TTreeNode;
class TVirtualTree;

// Loads the children of one folder of the folder tree. The worker reads the
// rows on a read connection of its own and makes the entries, each folder
// with the tick the store gives it (its own row's, else the one the folder
// passes on), and hands them back in batches; the UI thread adopts them into
// the folder and inserts the subfolders' nodes (with an expand button when
// they hold subfolders). Files get no node. Nothing is stored. Rows that
// cannot be read are left out, and LeftOut() says how many once the rest is
// shown.
//
// Made and run on the UI thread, which alone touches the folder and the tree.
// When the folder's rows cannot be read (a damaged page) or a tick cannot be
// read, what was read so far is shown and the engine's error leaves
// RunBehind.
class ThreadExpand : public TWorkerThread {
  Q_OBJECT
public:
  // aReportPath: the open report, which the worker reads on its own.
  ThreadExpand(TTreeNode* aNode, TVirtualTree& aTree, const QString& aReportPath, TWaitStatus* aWF);

  // New nodes are handed to the UI thread this many at a time.
  static constexpr int kBatchSize = 500;

  // How many of the folder's rows could not be read and are not shown
  // (RowsLeftOutText tells the user). Read once RunBehind has returned or
  // thrown.
  qint64 LeftOut() const { return fLeftOut; }

protected:
  void Execute() override;
  void Ended() override;

private:
  // Entries read, and what the UI thread needs to give the folders nodes.
  struct TBatch {
    std::vector<std::unique_ptr<TDirectoryList>> entries;
    struct TFolder {
      size_t entry;  // index into entries
      bool hasSubfolders;
      TCheckState tick;
    };
    std::vector<TFolder> folders;
    qint64 expected = 0;  // the folder's row count, in the first batch
  };
  // The UI thread's part: adopts the entries, inserts the folders' nodes.
  void Take(TBatch& aBatch);

  TTreeNode* fNode;
  TVirtualTree& fTree;
  QString fReportPath;
  TDirectoryList* fFolder;  // UI thread only
  qint64 fID;
  TCheckState fNodeState;
  bool fAnyFolder = false;  // written by the worker, read once it has ended
  qint64 fLeftOut = 0;      // the same
  THandBack<TBatch> fHandBack{[this](TBatch& aBatch) { Take(aBatch); }};
};
