#pragma once

#include <QString>
#include <QtGlobal>
#include <stdexcept>

// What the user is told when aCount rows of a folder or of a search page
// could not be read from the report (a damaged page): the rest is shown.
inline QString RowsLeftOutText(qint64 aCount) {
  return aCount == 1
             ? QStringLiteral("1 item could not be read from the report and is not shown.")
             : QString::number(aCount) + QStringLiteral(" items could not be read from the report and are not shown.");
}

// Some rows of a folder or of a search page could not be read: the loaders
// end with it once everything readable is handed over, and hand the same
// count back as their result (ThreadExpand::LeftOut,
// TThread_ContinueSearch::TPage::leftOut), which a caller reads instead.
class ERowsLeftOut : public std::runtime_error {
public:
  explicit ERowsLeftOut(qint64 aCount) : std::runtime_error(RowsLeftOutText(aCount).toStdString()), fCount(aCount) {}
  qint64 Count() const { return fCount; }

private:
  qint64 fCount;
};
