// Back, Forward and Up, and the deleted mark on the status bar.
#include "app/TMainForm.h"

void TMainForm::SetUpCommentsAndNavigation() {}

void TMainForm::HistoryNew() {}

void TMainForm::HistoryFree() {}

void TMainForm::tv_FolderTreeFocusChanged(TTreeNode*) {}

void TMainForm::tb_PrevClick() {}

void TMainForm::tb_NextClick() {}

void TMainForm::tb_UpClick() {}

void TMainForm::DrawDeletedMark() {}
