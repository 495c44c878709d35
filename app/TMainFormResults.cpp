// Saving the ticks and comments, and exporting them.
#include <QAction>
#include <QDesktopServices>
#include <QToolButton>
#include <QUrl>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "common/NativePath.h"
#include "report/BuildReportThread.h"
#include "report/ReportExport.h"
#include "report/TSQLiteDatabase.h"

void TMainForm::tb_SaveButtonClick() {
  // Ticks and comments are stored as they are made: what is left is the
  // comment being typed.
  if (Report()) StorePendingComment();
}

void TMainForm::tb_ExportBaseClick() {
  if (!Report()) return;
  // The comment being typed too, so that the export's own connection sees
  // every tick and comment.
  tb_SaveButtonClick();

  const std::optional<QString> written = fDocument.Export();
  if (!written) return;
  const QString& exportPath = *written;
  const QString folder = ReportExport::ContainingFolder(exportPath);
  if (fMessages.AskYesNo(this, QStringLiteral("Report created. File: ") + NativePath::Shown(exportPath) +
                                   QStringLiteral("\rOpen containing folder?")))
    QDesktopServices::openUrl(NativePath::LocalFileUrl(folder));
  tb_ExportFileName->setText(exportPath);
  NameToolButtons();
  tb_ExportFileNameAction->setVisible(true);
}

void TMainForm::tb_ExportFileNameClick() {
  const QString path = tb_ExportFileName->text();
  if (!path.isEmpty() && NativePath::Exists(path)) {
    if (fMessages.AskYesNo(this, QStringLiteral("Open containing folder?")))
      QDesktopServices::openUrl(NativePath::LocalFileUrl(ReportExport::ContainingFolder(path)));
  } else {
    tb_ExportFileNameAction->setVisible(false);
  }
}
