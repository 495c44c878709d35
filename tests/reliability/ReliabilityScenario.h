#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "common/TCheckState.h"

class TMainForm;
class TDirectoryList;
class TTreeNode;

// What the reliability scenario did to a report through the real main window.
struct TScenarioResult {
  bool opened = false;
  bool exported = false;       // the export said "Report created."
  QStringList messages;        // every message box, in order
  qint64 tickedFolderId = 0;   // the folder ticked in the folder tree
  int tickedFolderState = -1;  // its state as the tree shows it (stored form), -1 when none was ticked
  std::string marksAtExport;   // the report's check_and_comment_map when the export ended (kMarksAsExported)
  QStringList problems;        // what the scenario found wrong on the way
};

// The user's round through an opened report, each step as the window's own
// handler runs it (errors become message boxes): every top-level folder is
// focused (loads and lists it) and its first subfolder expanded; a quick search
// for aSearch; a tick on its first result, then "Select all"; a tick on the first top-level
// folder in the folder tree; the export. After each tick, the state shown must
// be the state stored. The form stays open; the caller closes it.
void RunUserRound(TMainForm& aForm, const QString& aSearch, TScenarioResult& aResult);

// Focuses aFolder in the folder tree as a mouse click does, so that the file
// list shows it even while search results are shown.
void ShowFolder(TMainForm& aForm, TDirectoryList* aFolder);

// The loaded child of aParent with ID aId, or none.
TDirectoryList* LoadedChild(TDirectoryList* aParent, qint64 aId);

// The stored state (0, 1, 2) of aId on the form's connection; -1 without a row.
int StoredState(TMainForm& aForm, qint64 aId);

// The names of the file list's rows, in their order.
QStringList ListedNames(TMainForm& aForm);
