#include "marks/TickedSummary.h"

#include "marks/CheckStore.h"
#include "marks/MarksSql.h"

TTickedSummary CountTickedFiles(TReportSession& aReport, qint64 aFolder) {
  // What the folder's untouched contents show: its own row's checkForFolder,
  // else what it shows itself, inherited from further up.
  TCheckState own = TCheckState::csUncheckedNormal;
  TCheckState forFolder = TCheckState::csUncheckedNormal;
  bool contentsChecked = false;
  if (aReport.Checks().IsChecked(aFolder, own, forFolder))
    contentsChecked = forFolder == TCheckState::csCheckedNormal;
  else
    contentsChecked = ReadEffectiveCheck(aReport, aFolder) == TCheckState::csCheckedNormal;

  TSQLiteStatement count(aReport.DB(), MarksSql::TickedFilesBelow);
  count.BindInt64(1, aFolder);
  count.BindInt64(2, contentsChecked ? 1 : 0);
  TTickedSummary summary;
  if (count.Step()) {
    summary.files = count.ColumnInt64(0);
    summary.bytes = count.ColumnInt64(1);
    summary.deleted = count.ColumnInt64(2);
  }
  return summary;
}
