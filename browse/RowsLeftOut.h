#pragma once

#include <QString>
#include <QtGlobal>

// What the user is told when aCount rows of a folder or of a search page
// could not be read from the report (a damaged page): the rest is shown.
// The loaders hand the count back with their rows (ThreadExpand::LeftOut,
// TThread_ContinueSearch::TPage::leftOut).
inline QString RowsLeftOutText(qint64 aCount) {
  return aCount == 1
             ? QStringLiteral("1 item could not be read from the report and is not shown.")
             : QString::number(aCount) + QStringLiteral(" items could not be read from the report and are not shown.");
}
