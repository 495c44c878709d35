// Opening, preparing and closing a report; the shared wait window.
#include <QFileDialog>
#include <QLabel>
#include <QThread>
#include <QToolButton>
#include <cstdio>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/TDirectoryList.h"
#include "common/NativePath.h"
#include "marks/CheckStore.h"
#include "report/ReportOpener.h"
#include "report/ReportProbe.h"
#include "report/TDeCompressThread.h"
#include "report/TLoadThread.h"
#include "report/TSQLiteDatabase.h"

namespace {
const QString kCanNotOpen = QString::fromLatin1(ReportOpener::CanNotOpenText);

}  // namespace

void TMainForm::tb_OpenBaseClick() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("Orca Report Files (*.orcarep);;All files (*)"));
  if (path.isEmpty()) return;
  OpenReport(path);
}

void TMainForm::OpenReport(const QString& aPath) {
  // The open report's work is saved first; when that fails and the user
  // keeps it open, nothing else happens.
  if (!SaveBeforeClosing()) return;
  if (!PrepareReportFile(aPath)) return;
  fReportPath = aPath;
  std::optional<QString> loadError;
  {
    TVirtualTree::TUpdateGuard foldersUpdating(fFolderNodes), filesUpdating(fFileNodes);
    TWaitForm* wait = PrepareWaitForm(QStringLiteral("Preparing report. Please wait. "));
    TLoadThread loader(wait, fReportPath);
    FinishWork();
    InitializeTrees();
    try {
      RunBehindWaitForm(wait, loader);
    } catch (const std::exception& e) {
      loadError = QString::fromUtf8(e.what());
    }
  }
  // Once the wait window has closed and the views repaint again.
  if (loadError) {
    // The report could not be prepared: it is not opened.
    fMessages.Error(this, *loadError);
    return;
  }
  FinishLoad();
}

bool TMainForm::PrepareReportFile(const QString& aPath) {
  if (aPath == fReportPath && fReport) {
    fMessages.Error(this, QStringLiteral("Selected report file is already running."));
    return false;
  }
  if (!NativePath::Exists(aPath)) {
    fMessages.Error(this, kCanNotOpen);
    return false;
  }
  try {
    ReportOpener::RealReportPath(aPath);  // nothing reads a pipe or a folder, which could block for ever
  } catch (const ReportOpener::EReportOpenError& e) {
    fMessages.Error(this, kCanNotOpen + QStringLiteral("\r") + e.Reason());
    return false;
  }
  QString workPath = aPath;
  if (!ReportProbe::IsUnpackedReport(aPath)) {
    try {
      workPath = UnpackReport(aPath);
    } catch (...) {
      fMessages.Error(this, kCanNotOpen);
      return false;
    }
  }
  if (workPath.isEmpty()) {
    fMessages.Error(this, kCanNotOpen);
    return false;
  }
  // An error here (the file is still no report) reaches the caller's error report.
  if (ReportProbe::ReadReportVersion(workPath) != ReportOpener::ExpectedVersion)
    fMessages.Warning(this, QString::fromLatin1(ReportOpener::VersionMismatchText));
  return true;
}

QString TMainForm::UnpackReport(const QString& aPath) {
  bool inflating = false;
  bool inflated = false;
  QString writeError;
  try {
    ReportOpener::UnpackInPlace(aPath, [&](const QString& aSource, const QString& aDest) {
      inflating = true;
      std::unique_ptr<TWaitForm> wait(TWaitForm::CreateWithLabel(this, QStringLiteral("Extracting report.")));
      wait->PrepareForWork(QStringLiteral("Extracting report."));
      TDeCompressThread worker(wait.get(), aSource, aDest);
      try {
        worker.RunBehind([&wait] { wait->ShowModal(); });
      } catch (const ReportOpener::EUnpackWriteError& e) {
        writeError = QString::fromUtf8(e.what());
        throw;
      }
      inflated = true;
    });
  } catch (const ReportOpener::EReportOpenError& e) {
    // The temporary file could not be made, the disk filled up, or the
    // unpacked report could not take the report's place: the system says
    // why, since the user can mend it. A damaged report needs no more words.
    if (!inflating || inflated)
      fMessages.Error(this, e.Reason());
    else if (!writeError.isEmpty())
      fMessages.Error(this, writeError);
    return {};
  }
  return aPath;
}

void TMainForm::PrepareBaseToWork() {
  if (!fReportPath.isEmpty()) InitializeBase();
}

void TMainForm::InitializeBase() {
  try {
    // Ticks stored by an earlier version are brought to today's meaning
    // before anything shows them (all of it or none), on the worker's own
    // connection; reading a big table takes a moment.
    RunJobBehindWaitForm(QStringLiteral("Preparing report. Please wait. 100%"), [path = fReportPath] {
      TReportSession mending(path);
      MendStoredChecks(mending);
    });
    fReport = std::make_unique<TReportSession>(fReportPath);
  } catch (const std::exception& e) {
    fReport.reset();
    fMessages.Error(this, QString::fromUtf8(e.what()));
    return;
  }
  // The window's connection is the UI thread's; a worker gets it only while
  // the window waits for it: the search's workers, which step its statement,
  // and a tick's, whose commit must come from the connection that statement
  // reads on.
  fReport->DB().KeepTo(QThread::currentThread());
}

void TMainForm::FinishLoad() {
  if (fReportPath.isEmpty()) return;
  fMessages.Handle(this, [this] { PrepareBaseToWork(); });
  if (!fReport) return;
  lbl_sizeLabel->setText(QStringLiteral("0"));
  // A top level that cannot be read is shown as far as it could be, and the
  // user learns why.
  fMessages.Handle(this, [this] { CreateRoot(); });
  fTickedSummary->ReportOpened(*fReport, fReportPath);
  fSearchIndexes->ReportOpened(*fReport, fReportPath, [this](const QString& aText) {
    if (fSharedWaitForm) fSharedWaitForm->SetLabelText(aText);
  });
}

bool TMainForm::SaveBeforeClosing() {
  if (!fReport) return true;
  // Every tick and comment is stored as it is made; only a comment still
  // being typed is left to store.
  try {
    StorePendingComment();
  } catch (const std::exception& e) {
    return fMessages.AskYesNo(this, QStringLiteral("The comment could not be saved:\r") + QString::fromUtf8(e.what()) +
                                        QStringLiteral("\rClose the report without it?"));
  }
  return true;
}

void TMainForm::FinishWork() {
  ReleaseSearchRequest();
  TVirtualTree::TUpdateGuard foldersUpdating(fFolderNodes), filesUpdating(fFileNodes);
  fCurrentEntry = nullptr;
  fListedFolder = nullptr;
  fSearchPages.SetShown(false);
  fFileNodes.Clear();
  ReleaseSearchPage();
  fFolderNodes.Clear();
  fComments->Forget();
  fRootEntry.reset();
  const bool maximized = isMaximized();
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) setWindowState(Qt::WindowNoState);
  if (maximized) setWindowState(Qt::WindowMaximized);
  fTickedSummary->ReportClosed();
  fSearchIndexes->ReportClosed();
  fReport.reset();
  HistoryFree();
  tb_Next->setEnabled(false);
  tb_Prev->setEnabled(false);
}

TWaitForm* TMainForm::PrepareWaitForm(const QString& aText) {
  if (!fSharedWaitForm) fSharedWaitForm = TWaitForm::CreateWithLabel(this, aText);
  fSharedWaitForm->PrepareForWork(aText);
  return fSharedWaitForm;
}
