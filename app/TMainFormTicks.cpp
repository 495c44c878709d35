// Ticks: a click on a box in either view goes to the tick controller, which
// stores it and has both views show what the store then says.

#include "app/TFolderBrowser.h"
#include "app/TMainForm.h"
#include "app/TSearchController.h"
#include "app/TTickController.h"
#include "browse/TDirectoryList.h"
#include "tree/TVirtualTree.h"

void TMainForm::tv_FolderTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  fTicks->FolderBoxClicked(aNode, aNewState);
}

void TMainForm::tv_FilesTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  fTicks->FileBoxClicked(aNode, aNewState);
}

TTreeNode* TMainForm::ListedFolderNode() const { return fBrowser->ListedFolderNode(); }

TTreeNode* TMainForm::ShownSelectAll() const { return fSearch->ShownSelectAll(); }
