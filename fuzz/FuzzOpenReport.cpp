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
#include "browse/DateTimeValue.h"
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

void loadTopLevel(TReportSession& aReport) {
  TSQLiteConnection& db = aReport.DB();
  std::unique_ptr<TCommentReader> comments;
  try {
    comments = std::make_unique<TCommentReader>(db);
  } catch (const ESQLiteError&) {
    // Without the marks table the rows are walked without their comments.
  }
  TSubfolderProbe probe(db);
  TSQLiteStatement rows(db, BrowseSql::FolderChildren);
  rows.BindInt64(1, RootEntryID);
  std::vector<std::unique_ptr<TDirectoryList>> loaded;
  while (int(loaded.size()) < kMaxRows && rows.Step()) {
    try {
      std::unique_ptr<TDirectoryList> entry = EntryFromRow(rows, comments.get());
      if (entry->isFolder) probe.HasSubfolders(entry->id);
      ReadStoredCheck(aReport, entry->id);
      for (int column = 0; column < EntryPresentation::colType; ++column)
        EntryPresentation::FilesCellText(*entry, column);
      DateTimeValueToText(entry->f_create);
      if (entry->isFolder) GetChildrenSize(db, entry->id);
      loaded.push_back(std::move(entry));
    } catch (const ESQLiteError&) {
      // A row or a tick that cannot be read is passed over: that a damaged
      // report does not crash the load is what counts here.
    }
  }
  rows.Finalize();
  if (loaded.empty()) return;
  // A tick on the first item, its comment, and the folder walk below it.
  const qint64 first = loaded.front()->id;
  TPathList path;
  PropagateCheck(aReport, TCheckState::csCheckedNormal, path, first);
  SaveComment(aReport, QStringLiteral("it's 100%_done; --"), first);
  QString comment;
  ReadComment(db, comment, first);
  TCheckState state, forFolder;
  ReadInheritedCheckState(aReport, state, forFolder, first);
  std::vector<qint64> below;
  SearchQueryBuilder::CollectSubfolderIds(db, below, RootEntryID);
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
    TReportSession report;
    report.DB().Open(path);
    TSQLiteConnection& db = report.DB();
    try {
      ReportPreparer::Prepare(db);
    } catch (const ESQLiteError&) {
      // A report that cannot be prepared is refused; its rows may still be read here.
    }
    db.Exec("BEGIN DEFERRED TRANSACTION;");
    try {
      loadTopLevel(report);
    } catch (const ESQLiteError&) {
      // A damaged report stops the walk; that it does not crash is what counts.
    }
  } catch (const ESQLiteError&) {
    // Not a report this program opens.
  }
  return 0;
}
