#pragma once

#include "common/TCheckState.h"
#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"

// The tick states the viewer shows for the children of one folder, by the
// rule its loaders apply when they create nodes: a child with a row shows its
// stored state; any other child starts as its folder's node does (checked
// when that node is checked, or mixed with checkForFolder 1). The folder's
// own node state comes from the same rule applied down its path from the
// root, whose node shows the root row's state (unchecked without one), as in
// a freshly opened report expanded down to the folder. Reads only; the
// connection must outlive the object; one thread at a time.
class TFolderCheckStates {
public:
  // aFolderId -1 is the top level. Throws ESQLiteError.
  TFolderCheckStates(TReportSession& aReport, qint64 aFolderId);

  // The state of the folder's own node.
  TCheckState FolderState() const { return fFolderState; }
  // The state a child of the folder shows. Throws ESQLiteError: a tick that
  // cannot be read is never shown as one.
  TCheckState ChildState(qint64 aChildId) const;

private:
  TReportSession& fReport;
  TCheckState fFolderState;
  TCheckState fInitialChildState;
};
