// Searching: the search controls are wired to the search controller.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/TFolderBrowser.h"
#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchController.h"
#include "search/TEditKeysFilter.h"
#include "tree/TVirtualTree.h"

void TMainForm::SetUpSearch() {
  edit_Search->installEventFilter(
      new TEditKeysFilter(edit_Search, [this] { fMessages.Handle(this, [this] { tb_FastSearchClick(); }); }));
  connect(tb_FastSearch, &QToolButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { tb_FastSearchClick(); }); });
  connect(tb_FullSearch, &QToolButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { tb_FullSearchClick(); }); });
  connect(btn_MoreResults, &QPushButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { btn_MoreResultsClick(); }); });
  connect(mi_MoreResults, &QAction::triggered, this,
          [this] { fMessages.Handle(this, [this] { mi_MoreResultsClick(); }); });
}

void TMainForm::ReleaseSearchPage() { fSearch->ReleasePage(); }

void TMainForm::tb_FastSearchClick() { fSearch->QuickSearch(); }

void TMainForm::tb_FullSearchClick() { fSearch->FullSearch(fFolderNodes.FocusedNode()); }

void TMainForm::btn_MoreResultsClick() { fSearch->MoreResults(); }

void TMainForm::mi_MoreResultsClick() { fSearch->MoreResults(); }

void TMainForm::SearchPageGoing() {
  // What is typed for an entry of the page going is not stored under another.
  const TSearchPages& pages = fSearch->Pages();
  if (pages.OnPage(fComments->Entry())) fComments->Forget();
  if (pages.OnPage(fBrowser->CurrentEntry())) fBrowser->ForgetCurrentEntry();
}
