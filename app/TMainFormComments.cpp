// The comment box: the window's handlers, which TCommentBox carries out.
#include <QPlainTextEdit>

#include "app/TMainForm.h"
#include "browse/TDirectoryList.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

void TMainForm::mem_CommentsEnter() { fComments->Enter(); }

void TMainForm::mem_CommentsExit() { fComments->Exit(); }

void TMainForm::StorePendingComment() { fComments->StorePending(); }

void TMainForm::ShowComment(TDirectoryList* aEntry) { fComments->Show(aEntry); }

void TMainForm::RepaintCommentMarks(TDirectoryList* aEntry) {
  if (aEntry && aEntry->NodeInFoldTr()) fFolderNodes.InvalidateNode(aEntry->NodeInFoldTr());
  // The file list's node of an entry is not known to the entry: repaint the list.
  tv_FilesTree->viewport()->update();
}
