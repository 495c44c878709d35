#include "app/TSearchController.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>
#include <utility>

#include "app/TMessages.h"
#include "app/TReportDocument.h"
#include "app/TShownTicks.h"
#include "app/wait/TWaitForm.h"
#include "app/wait/TWaitRunner.h"
#include "browse/EntryPresentation.h"
#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"
#include "search/NamePatternLimit.h"
#include "search/QuickSearch.h"
#include "search/TSearchForm.h"
#include "search/TSearchRows.h"
#include "search/TThread_ContinueSearch.h"
#include "tree/TVirtualTree.h"

TSearchController::TSearchController(TReportDocument& aDocument, TWaitRunner& aWait, TMessages& aMessages,
                                     TVirtualTree& aFiles, const TControls& aControls, std::function<void()> aPageGoing)
    : fDocument(aDocument),
      fWait(aWait),
      fMessages(aMessages),
      fFiles(aFiles),
      fControls(aControls),
      fPageGoing(std::move(aPageGoing)) {}

TSearchController::~TSearchController() = default;

void TSearchController::ReleasePage() {
  fPageGoing();
  fPages.ReleasePage();
}

void TSearchController::LeavePages() {
  fFiles.SetColumnVisible(EntryPresentation::colFolder, false);
  fControls.more->setVisible(false);
  fControls.moreAction->setEnabled(false);
}

TTreeNode* TSearchController::ShownSelectAll() const {
  if (!fPages.Shown()) return nullptr;
  TTreeNode* root = fFiles.Root();
  return root->ChildCount() > 0 && root->Child(0)->Entry() == fPages.Root() ? root->Child(0) : nullptr;
}

void TSearchController::QuickSearch() {
  TReportSession* report = fDocument.Session();
  const QString text = fControls.text->text();
  if (!report || text.isEmpty()) return;
  const std::optional<TSearchStatement> search = QuickSearch::BuildQuickSearch(text);
  if (!search) {
    fPages.SetShown(true);
    return;
  }
  if (NamePatternTooLong(search->parameters)) {
    fMessages.Error(fControls.window, NamePatternTooLongText());
    return;
  }
  fPages.SetShown(true);
  {
    TVirtualTree::TUpdateGuard updating(fFiles);
    fFiles.Clear();
    ReleasePage();
  }
  ReleaseRequest();
  Start(std::make_unique<TSQLiteStatement>(report->DB(), search->query), search->parameters, true);
}

void TSearchController::FullSearch(TTreeNode* aFolder) {
  TReportSession* report = fDocument.Session();
  if (!report || !fSearchForm) return;
  std::optional<QString> folderName;
  qint64 folderId = -1;
  if (aFolder && aFolder->Entry()) {
    folderName = aFolder->Entry()->Name();
    folderId = aFolder->Entry()->id;
  }
  if (!fSearchForm->Execute(folderId, folderName, &report->DB())) return;
  fControls.shown->setText(QStringLiteral("0"));
  fPages.ResetRange();
  fPages.SetShown(true);
  ReleaseRequest();
  try {
    auto statement = std::make_unique<TSQLiteStatement>(report->DB(), fSearchForm->query);
    fPages.SetPageLimit(fSearchForm->SearchLimit());
    Start(std::move(statement), fSearchForm->parameters, false);
  } catch (...) {
    // The refused search shows nothing: no page, counts or "More results..."
    // of the one before, whose statement is gone.
    ForgetPage();
    throw;
  }
}

void TSearchController::Forget() {
  ForgetPage();
  fPages.SetShown(false);
  fControls.text->clear();
}

void TSearchController::ForgetPage() {
  {
    TVirtualTree::TUpdateGuard updating(fFiles);
    fFiles.Clear();
    ReleasePage();
  }
  ReleaseRequest();
  fPages.ResetRange();
  fControls.found->clear();
  fControls.shown->clear();
  fControls.moreAction->setEnabled(false);
  fControls.moreButton->setEnabled(false);
  LeavePages();
}

void TSearchController::Start(std::unique_ptr<TSQLiteStatement> aStatement, const QStringList& aParameters,
                              bool aQuick) {
  for (int k = 0; k < aParameters.size(); ++k) aStatement->BindText(k + 1, aParameters[k]);
  // Counting millions of matches takes a while: the wait window covers it.
  // The first page's rows are kept from the count, not read again.
  qint64 count = 0;
  auto rows = std::make_unique<TSearchRows>(*aStatement);
  // The statement stays on the window's connection, lent to the workers: on
  // a connection of its own, its read lock between pages would refuse every
  // tick's commit.
  fWait.RunJob(
      QStringLiteral("Search"), [&rows, &count, keep = fPages.PageLimit()] { count = rows->CountKeeping(keep); },
      &fDocument.Session()->DB());
  fPages.StartRequest(std::move(aStatement), std::move(rows));
  fControls.found->setText(QString::number(count));
  fControls.shown->setText(QStringLiteral("0"));
  if (!aQuick && count == 0)
    fMessages.Information(fControls.window, QStringLiteral("Files with current parameters were not found"));
  TVirtualTree::TUpdateGuard updating(fFiles);
  MoreResults();
}

void TSearchController::MoreResults() {
  TReportSession* report = fDocument.Session();
  if (!report || !fPages.HasRequest()) return;
  TTreeNode* root = nullptr;
  // A step error ends the page: the results read so far are shown, then the
  // user learns why.
  std::exception_ptr pageError;
  qint64 leftOut = 0;
  {
    TVirtualTree::TUpdateGuard updating(fFiles);
    TWaitForm* wait = fWait.Prepare(QStringLiteral("Search"));
    fFiles.Clear();
    ReleasePage();
    root = fFiles.AddChild(nullptr, fPages.NewPage());
    fFiles.WriteCheckState(root, TCheckState::csUncheckedNormal);
    TThread_ContinueSearch worker(*report, fPages.Rows(), fFiles, root, fPages.PageLimit(), wait);
    try {
      const TSQLiteConnection::TLend lend(report->DB(), &worker);
      fWait.Run(wait, worker);
    } catch (...) {
      pageError = std::current_exception();
    }
    TThread_ContinueSearch::TPage page = worker.TakePage();
    leftOut = page.leftOut;
    fPages.KeepResults(std::move(page.entries), std::move(page.folders));
    fControls.moreAction->setEnabled(!page.exhausted);
    fFiles.SetExpanded(root, true);
    fFiles.WriteCheckState(root, TShownTicks::SelectAllTick(root));
  }
  fFiles.SetColumnVisible(EntryPresentation::colFolder, true);
  fControls.more->setVisible(true);
  fControls.moreButton->setEnabled(fControls.moreAction->isEnabled());

  fControls.shown->setText(fPages.NextRange(qint64(root->ChildCount())));
  if (!fControls.moreAction->isEnabled()) ReleaseRequest();
  if (leftOut > 0) fMessages.Error(fControls.window, RowsLeftOutText(leftOut));
  if (pageError) std::rethrow_exception(pageError);
}
