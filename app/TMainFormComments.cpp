// The comment box: showing, entering and leaving it.
#include "app/TMainForm.h"

void TMainForm::mem_CommentsEnter() {}

void TMainForm::mem_CommentsExit() {}

void TMainForm::ShowComment(TDirectoryList*) {}
