#include "report/ReportPreparer.h"

#include <sqlite3.h>

#include <array>
#include <vector>

#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportPreparer {
namespace {
using namespace ReportSchema;

struct TStep {
  const char* text;
  std::vector<const char*> statements;
};

const std::array<TStep, kStepCount>& Steps() {
  static const std::array<TStep, kStepCount> steps{{
      {"Preparing report. Please wait. 0%", {BrowsingIndexes[0].statement}},
      {"Preparing report. Please wait. 50%",
       {BrowsingIndexes[1].statement, CreateCheckAndCommentMap, CreateIdParAndCheckIndex, CreateFileIdIndex}},
      {"Preparing report. Please wait. 100%", {}},
  }};
  return steps;
}

// Undoes the transaction that an error left open; the error is passed on.
void rollBack(TSQLiteConnection& aDB) {
  try {
    aDB.Exec("ROLLBACK;");
  } catch (const ESQLiteError&) {
    // The caller's error is the one to report; a transaction the rollback
    // could not end is rolled back when the connection closes.
  }
}

// Gives a connection kBuildCachePages for as long as it lives, then its own
// cache size back.
class TBuildCache {
public:
  explicit TBuildCache(TSQLiteConnection& aDB) : fDB(aDB) {
    TSQLiteStatement size(fDB, "PRAGMA cache_size;");
    fPages = size.Step() ? size.ColumnInt64(0) : 0;
    size.Finalize();
    fDB.Exec(QByteArray("PRAGMA cache_size = ") + QByteArray::number(kBuildCachePages) + ";");
  }
  ~TBuildCache() {
    const QByteArray back = "PRAGMA cache_size = " + QByteArray::number(fPages) + ";";
    sqlite3_exec(fDB.Handle(), back.constData(), nullptr, nullptr, nullptr);
  }
  TBuildCache(const TBuildCache&) = delete;
  TBuildCache& operator=(const TBuildCache&) = delete;

private:
  TSQLiteConnection& fDB;
  qint64 fPages = 0;
};
}  // namespace

QString StepText(int aStep) { return QString::fromLatin1(Steps().at(aStep).text); }

void Prepare(TSQLiteConnection& aDB, const std::function<void(int)>& aOnStep) {
  const TBuildCache cache(aDB);
  aDB.Exec("BEGIN DEFERRED TRANSACTION;");
  try {
    TSQLiteStatement(aDB, DriveTableColumnsProbe).Finalize();
    for (int i = 0; i < kStepCount; ++i) {
      if (aOnStep) aOnStep(i);
      for (const char* statement : Steps()[i].statements) aDB.Exec(statement);
    }
    aDB.Exec("COMMIT;");
  } catch (...) {
    rollBack(aDB);
    throw;
  }
}

QStringList MissingSearchIndexes(TSQLiteConnection& aDB) {
  TSQLiteStatement named(aDB, "SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE;");
  QStringList missing;
  for (const TDriveIndex& index : SearchIndexes) {
    const QString name = QString::fromLatin1(index.name);
    named.Reset();
    named.BindText(1, name);
    if (!named.Step()) missing << name;
  }
  return missing;
}

const char* SearchIndexStatement(const QString& aName) {
  for (const TDriveIndex& index : SearchIndexes)
    if (aName == QLatin1String(index.name)) return index.statement;
  return nullptr;
}

void BuildSearchIndexes(TSQLiteConnection& aDB) {
  const TBuildCache cache(aDB);
  for (const QString& name : MissingSearchIndexes(aDB)) {
    aDB.Exec("BEGIN IMMEDIATE TRANSACTION;");
    try {
      aDB.Exec(SearchIndexStatement(name));
      aDB.Exec("COMMIT;");
    } catch (...) {
      rollBack(aDB);
      throw;
    }
  }
}

}  // namespace ReportPreparer
