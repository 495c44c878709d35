// Ticks: a click on a box in either view goes to the tick controller, which
// stores it and has both views show what the store then says.

#include "app/TMainForm.h"
#include "app/TTickController.h"

void TMainForm::tv_FolderTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  fTicks->FolderBoxClicked(aNode, aNewState);
}

void TMainForm::tv_FilesTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  fTicks->FileBoxClicked(aNode, aNewState);
}
