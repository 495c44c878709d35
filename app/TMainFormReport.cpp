// Opening and closing a report: the report document opens it, the window shows it.
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QToolButton>

#include "app/TFolderBrowser.h"
#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchController.h"
#include "app/TSearchIndexStatus.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/TDirectoryList.h"
#include "common/NativePath.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace {
const QString kProgramName = QStringLiteral("Kestrel Viewer");
}  // namespace

void TMainForm::tb_OpenBaseClick() {
  // In the folder of the last report opened in this run, else at home.
  const QString folder = fLastReportFolder.isEmpty() ? QDir::homePath() : fLastReportFolder;
  const QString path = QFileDialog::getOpenFileName(this, QString(), folder,
                                                    QStringLiteral("Orca Report Files (*.orcarep);;All files (*)"));
  if (path.isEmpty()) return;
  OpenReport(path);
}

void TMainForm::OpenReport(const QString& aPath) {
  // The open report's work is saved first; when that fails and the user
  // keeps it open, nothing else happens.
  if (!SaveBeforeClosing()) return;
  if (!fDocument.Open(aPath, [this] { FinishWork(); })) return;
  ShowOpenedReport();
}

void TMainForm::ShowOpenedReport() {
  fLastReportFolder = NativePath::FolderOf(NativePath::Absolute(CurrentReportPath()));
  setWindowTitle(NativePath::Shown(NativePath::FileName(CurrentReportPath())) + QStringLiteral(" — ") + kProgramName);
  InitializeTrees();
  lbl_sizeLabel->setText(QStringLiteral("0"));
  // A top level that cannot be read is shown as far as it could be, and the
  // user learns why.
  fMessages.Handle(this, [this] { fBrowser->CreateRoot(); });
  fMessages.Handle(this, [this] { ShowReportInformation(); });
  fTickedSummary->ReportOpened(*Report(), CurrentReportPath());
  fSearchIndexes->ReportOpened(*Report(), CurrentReportPath(), [this](const QString& aText) { fWait.SetText(aText); });
}

void TMainForm::ShowReportInformation() {
  // A report may hold any number of items of any length: the first few,
  // each cut short, are enough to tell which drive it is.
  constexpr int kItems = 12;
  constexpr int kLength = 120;
  QStringList items;
  TSQLiteStatement rows(Report()->DB(), ReportSchema::InformationItems);
  while (items.size() < kItems && rows.Step()) {
    QString item = rows.ColumnText(0) + QStringLiteral(": ") + rows.ColumnText(1);
    if (item.size() > kLength) item = item.left(kLength - 1) + QChar(0x2026);
    items << item.simplified();
  }
  lbl_ReportInfo->setText(QStringLiteral("Report: ") + items.join(QStringLiteral("   ")));
}

bool TMainForm::SaveBeforeClosing() {
  if (!Report()) return true;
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
  fSearch->Forget();
  fBrowser->Close();
  fComments->Forget();
  const bool maximized = isMaximized();
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) setWindowState(Qt::WindowNoState);
  if (maximized) setWindowState(Qt::WindowMaximized);
  fTickedSummary->ReportClosed();
  fSearchIndexes->ReportClosed();
  fDocument.Close();
  // The report is gone: nothing of it is shown any longer.
  DrawDeletedMark();
  setWindowTitle(kProgramName);
  lbl_ReportInfo->clear();
  ShowItem(nullptr);
}
