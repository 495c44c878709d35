#include "tests/search/SearchTestSupport.h"

#include <algorithm>

std::vector<qint64> RunSearch(TSQLiteConnection& aDB, const TSearchStatement& aStatement) {
  TSQLiteStatement statement(aDB, aStatement.query);
  for (int k = 0; k < aStatement.parameters.size(); ++k) statement.BindText(k + 1, aStatement.parameters.at(k));
  std::vector<qint64> ids;
  while (statement.Step()) ids.push_back(statement.ColumnInt64(0));
  std::sort(ids.begin(), ids.end());
  return ids;
}

qint64 CountEntries(TSQLiteConnection& aDB) {
  TSQLiteStatement count(aDB, "SELECT count(*) FROM struct_drive_table;");
  count.Step();
  return count.ColumnInt64(0);
}

void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

void PrintTo(const QByteArray& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

void PrintTo(const QStringList& aTexts, std::ostream* aOut) {
  *aOut << '{';
  for (qsizetype i = 0; i < aTexts.size(); ++i) {
    if (i > 0) *aOut << ", ";
    PrintTo(aTexts.at(i), aOut);
  }
  *aOut << '}';
}
