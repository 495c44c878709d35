// Opening arbitrary small databases as reports: the probe, the version
// query, the preparation, the load of the top level (EntryFromRow, the
// subfolder probe, stored ticks and comments, the cells of the file list),
// a tick with its propagation and the folder walk of the search. Whatever the
// file holds, each step either works or throws its error; nothing crashes or
// loops for ever.
#include <unistd.h>

#include <QFile>
#include <memory>

#include "browse/BrowseSql.h"
#include "browse/EntryPresentation.h"
#include "browse/Statistics.h"
#include "browse/TDirectoryList.h"
#include "browse/TSubfolderProbe.h"
#include "fuzz/FuzzSupport.h"
#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/TCommentReader.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
#include "report/TSQLiteDatabase.h"
#include "search/SearchQueryBuilder.h"

namespace {
constexpr int kMaxRows = 200;

const QString& workFile() {
  static const QString path = QStringLiteral("/tmp/kestrel-fuzz-report-%1.db").arg(getpid());
  return path;
}

void loadTopLevel(TSQLiteConnection& aDB) {
  std::unique_ptr<TCommentReader> comments;
  try {
    comments = std::make_unique<TCommentReader>(aDB);
  } catch (const ESQLiteError&) {
  }
  TSubfolderProbe probe(aDB);
  TSQLiteStatement rows(aDB, BrowseSql::FolderChildren);
  rows.BindInt64(1, RootEntryID);
  std::vector<std::unique_ptr<TDirectoryList>> loaded;
  while (int(loaded.size()) < kMaxRows && rows.Step()) {
    try {
      std::unique_ptr<TDirectoryList> entry = EntryFromRow(rows, comments.get());
      if (entry->isFolder) probe.HasSubfolders(entry->id);
      ReadStoredCheck(aDB, entry->id);
      for (int column = 0; column < EntryPresentation::colType; ++column)
        EntryPresentation::FilesCellText(*entry, column);
      entry->GetValueByFieldName(QStringLiteral("f_create"));
      if (entry->isFolder) GetChildrenSize(aDB, entry->id);
      loaded.push_back(std::move(entry));
    } catch (const ESQLiteError&) {
    }
  }
  rows.Finalize();
  if (loaded.empty()) return;
  // A tick on the first item, its comment, and the folder walk below it.
  const qint64 first = loaded.front()->id;
  TPathList path;
  PropagateCheck(aDB, TCheckState::csCheckedNormal, path, first);
  SaveComment(aDB, QStringLiteral("it's 100%_done; --"), first);
  QString comment;
  ReadComment(aDB, comment, first);
  TCheckState state, forFolder;
  ReadInheritedCheckState(aDB, state, forFolder, first);
  std::vector<qint64> below;
  SearchQueryBuilder::CollectSubfolderIds(aDB, below, RootEntryID);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString& path = workFile();
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
  }
  QFile::remove(path + "-journal");
  if (!ReportProbe::IsUnpackedReport(path)) return 0;
  try {
    ReportProbe::ReadReportVersion(path);
    TSQLiteConnection db(path);
    try {
      ReportPreparer::Prepare(db);
    } catch (const ESQLiteError&) {
      // A report that cannot be prepared is refused; its rows may still be read here.
    }
    db.Exec("BEGIN DEFERRED TRANSACTION;");
    try {
      loadTopLevel(db);
    } catch (const ESQLiteError&) {
    }
    FreeCheckHelper();
  } catch (const ESQLiteError&) {
  }
  FreeCheckHelper();
  return 0;
}
