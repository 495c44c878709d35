// Searching: the quick search, the extended search, and the result pages.
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TShownTicks.h"
#include "app/wait/TWaitForm.h"
#include "browse/TDirectoryList.h"
#include "common/WorkMessages.h"
#include "report/TSQLiteDatabase.h"
#include "search/NamePatternLimit.h"
#include "search/QuickSearch.h"
#include "search/TEditKeysFilter.h"
#include "search/TSearchForm.h"
#include "search/TSearchRows.h"
#include "search/TThread_ContinueSearch.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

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

void TMainForm::ReleaseSearchRequest() { fSearchPages.ReleaseRequest(); }

void TMainForm::ReleaseSearchPage() {
  if (fSearchPages.OnPage(fCurrentEntry)) fCurrentEntry = nullptr;
  if (fSearchPages.OnPage(fComments->Entry())) fComments->Forget();
  fSearchPages.ReleasePage();
}

void TMainForm::tb_FastSearchClick() {
  if (!Report() || edit_Search->text().isEmpty()) return;
  const std::optional<TSearchStatement> search = QuickSearch::BuildQuickSearch(edit_Search->text());
  if (!search) {
    fSearchPages.SetShown(true);
    return;
  }
  if (NamePatternTooLong(search->parameters)) {
    fMessages.Error(this, NamePatternTooLongText());
    return;
  }
  fSearchPages.SetShown(true);
  {
    TVirtualTree::TUpdateGuard updating(fFileNodes);
    fFileNodes.Clear();
    ReleaseSearchPage();
  }
  ReleaseSearchRequest();
  StartSearch(std::make_unique<TSQLiteStatement>(Report()->DB(), search->query), search->parameters, true);
}

void TMainForm::tb_FullSearchClick() {
  if (!Report() || !fSearchForm) return;
  std::optional<QString> folderName;
  qint64 folderId = -1;
  if (TTreeNode* focused = fFolderNodes.FocusedNode(); focused && focused->Entry()) {
    folderName = focused->Entry()->Name();
    folderId = focused->Entry()->id;
  }
  if (!fSearchForm->Execute(folderId, folderName, &Report()->DB())) return;
  lbl_ShownCount->setText(QStringLiteral("0"));
  fSearchPages.ResetRange();
  fSearchPages.SetShown(true);
  ReleaseSearchRequest();
  try {
    auto statement = std::make_unique<TSQLiteStatement>(Report()->DB(), fSearchForm->query);
    fSearchPages.SetPageLimit(fSearchForm->SearchLimit());
    StartSearch(std::move(statement), fSearchForm->parameters, false);
  } catch (...) {
    // The refused search shows nothing: no page, counts or "More results..."
    // of the one before, whose statement is gone.
    ForgetSearchPage();
    throw;
  }
}

void TMainForm::ForgetSearchPage() {
  {
    TVirtualTree::TUpdateGuard updating(fFileNodes);
    fFileNodes.Clear();
    ReleaseSearchPage();
  }
  ReleaseSearchRequest();
  fSearchPages.ResetRange();
  lbl_FoundedCount->clear();
  lbl_ShownCount->clear();
  mi_MoreResults->setEnabled(false);
  btn_MoreResults->setEnabled(false);
  gb_MoreResults->setVisible(false);
}

void TMainForm::StartSearch(std::unique_ptr<TSQLiteStatement> aStatement, const QStringList& aParameters, bool aQuick) {
  for (int k = 0; k < aParameters.size(); ++k) aStatement->BindText(k + 1, aParameters[k]);
  // Counting millions of matches takes a while: the wait window covers it.
  // The first page's rows are kept from the count, not read again.
  qint64 count = 0;
  auto rows = std::make_unique<TSearchRows>(*aStatement);
  // The statement stays on the window's connection, lent to the workers: on
  // a connection of its own, its read lock between pages would refuse every
  // tick's commit.
  fWait.RunJob(
      QStringLiteral("Search"), [&rows, &count, keep = fSearchPages.PageLimit()] { count = rows->CountKeeping(keep); },
      &Report()->DB());
  fSearchPages.StartRequest(std::move(aStatement), std::move(rows));
  lbl_FoundedCount->setText(QString::number(count));
  lbl_ShownCount->setText(QStringLiteral("0"));
  if (!aQuick && count == 0)
    fMessages.Information(this, QStringLiteral("Files with current parameters were not found"));
  TVirtualTree::TUpdateGuard updating(fFileNodes);
  if (aQuick)
    btn_MoreResultsClick();
  else
    mi_MoreResultsClick();
}

void TMainForm::btn_MoreResultsClick() { mi_MoreResultsClick(); }

void TMainForm::mi_MoreResultsClick() {
  if (!Report() || !fSearchPages.HasRequest()) return;
  TTreeNode* root = nullptr;
  // A step error ends the page: the results read so far are shown, then the
  // user learns why.
  std::exception_ptr pageError;
  {
    TVirtualTree::TUpdateGuard updating(fFileNodes);
    TWaitForm* wait = fWait.Prepare(QStringLiteral("Search"));
    fFileNodes.Clear();
    ReleaseSearchPage();
    root = fFileNodes.AddChild(nullptr, fSearchPages.NewPage());
    fFileNodes.WriteCheckState(root, TCheckState::csUncheckedNormal);
    TThread_ContinueSearch worker(*Report(), fSearchPages.Rows(), fFileNodes, root, fSearchPages.PageLimit(), wait);
    try {
      const TSQLiteConnection::TLend lend(Report()->DB(), &worker);
      fWait.Run(wait, worker);
    } catch (...) {
      pageError = std::current_exception();
    }
    TThread_ContinueSearch::TPage page = worker.TakePage();
    fSearchPages.KeepResults(std::move(page.entries));
    mi_MoreResults->setEnabled(!page.exhausted);
    fFileNodes.SetExpanded(root, true);
    fFileNodes.WriteCheckState(root, TShownTicks::SelectAllTick(root));
  }
  gb_MoreResults->setVisible(true);
  btn_MoreResults->setEnabled(mi_MoreResults->isEnabled());

  lbl_ShownCount->setText(fSearchPages.NextRange(qint64(root->ChildCount())));
  if (!mi_MoreResults->isEnabled()) ReleaseSearchRequest();
  if (pageError) std::rethrow_exception(pageError);
}
