#include "search/TSearchRows.h"

#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "search/SearchSql.h"

QString ShownRangeText(qint64 aFirst, qint64 aLast) {
  return QString::number(aFirst) + QStringLiteral(" - ") + QString::number(aLast);
}

TSearchRows::TSearchRows(TSQLiteStatement& aStatement) : fStatement(aStatement) {}

TSearchRows::~TSearchRows() = default;

qint64 TSearchRows::CountKeeping(int aKeep) {
  std::vector<std::unique_ptr<TDirectoryList>> kept;
  qint64 count = 0;
  fStatement.Reset();
  while (fStatement.Step()) {
    if (count < aKeep) kept.push_back(EntryFromRow(fStatement, nullptr, SearchSql::ChildrenSizeColumn));
    ++count;
  }
  fStatement.Reset();  // back to the first row, bindings kept
  fKept = std::move(kept);
  fCount = count;
  fPosition = 0;
  fStepped = 0;
  return count;
}

std::unique_ptr<TDirectoryList> TSearchRows::Next() {
  if (fPosition < qint64(fKept.size())) {
    ++fPosition;
    return std::move(fKept[size_t(fPosition - 1)]);
  }
  if (fCount >= 0 && fPosition >= fCount) return nullptr;
  // Past the kept rows the statement is stepped on; it still stands at its
  // start when the rows were kept, so it first passes over them.
  while (fStepped < fPosition) {
    if (!fStatement.Step()) return nullptr;
    ++fStepped;
  }
  if (!fStatement.Step()) return nullptr;
  ++fStepped;
  ++fPosition;
  return EntryFromRow(fStatement, nullptr, SearchSql::ChildrenSizeColumn);
}
