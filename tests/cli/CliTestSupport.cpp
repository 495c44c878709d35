#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "report/TSQLiteDatabase.h"

std::vector<QStringList> TProgramRun::Records() const {
  std::vector<QStringList> records;
  QStringList lines = Lines();
  if (!lines.isEmpty()) lines.removeFirst();
  for (const QString& line : lines) records.push_back(line.split(QLatin1Char('\t')));
  return records;
}

QStringList TProgramRun::Header() const {
  const QStringList lines = Lines();
  return lines.isEmpty() ? QStringList() : lines.first().split(QLatin1Char('\t'));
}

QStringList TProgramRun::Lines() const {
  QStringList lines = out.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

TProgramRun RunReportProgram(const QStringList& aArgs, const QString& aWorkDir) {
  QProcess process;
  if (!aWorkDir.isEmpty()) process.setWorkingDirectory(aWorkDir);
  process.start(QStringLiteral(KESTREL_REPORT_PROGRAM), aArgs);
  TProgramRun run;
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "kestrel-report did not finish: " << aArgs.join(' ').toStdString();
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.code = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QStringList Column(const std::vector<QStringList>& aRecords, int aColumn) {
  QStringList column;
  for (const QStringList& record : aRecords) column << record.value(aColumn);
  return column;
}

namespace {
TReportRow Dated(TReportRow aRow, const char* aCreated, const char* aUpdated, const char* aAccessed) {
  aRow.created = QString::fromLatin1(aCreated);
  aRow.updated = QString::fromLatin1(aUpdated);
  aRow.accessed = QString::fromLatin1(aAccessed);
  return aRow;
}

TReportRow Deleted(TReportRow aRow) {
  aRow.isDeleted = true;
  return aRow;
}
}  // namespace

void WriteSampleReport(const QString& aPath, const QString& aVersion) {
  using namespace Sample;
  TReportRow photos = Folder(Photos, -1, "Photos");
  photos.childrenSize = PhotosContentsSize;
  WriteReport(
      aPath,
      {
          photos,
          Deleted(Dated(File(Beach, Photos, "beach.jpg", 2048), "2019-06-01 10:00:00", "2019-06-02 11:00:00",
                        "2020-01-01 12:00:00")),
          Dated(File(Cat, Photos, "cat.JPG", 500), "2019-06-15 23:59:59", "2019-07-01 00:00:00", "2021-03-03 03:03:03"),
          Folder(Year2019, Photos, "2019"),
          Deleted(Dated(File(Party, Year2019, "party.jpg", 10 * 1024 * 1024), "2019-12-31 23:59:59",
                        "2020-01-01 00:00:00", "2020-01-02 00:00:00")),
          Dated(File(Notes, Year2019, "notes.txt", 10), "2020-01-01 00:00:00", "2020-02-01 00:00:00",
                "2020-03-01 00:00:00"),
          Folder(Documents, -1, "Documents"),
          File(ReportDoc, Documents, "report.doc", 4096),
          Deleted(File(ReportBak, Documents, "report.doc.bak", 100)),
          Dated(File(Readme, -1, "readme.txt", 12), "31.12.2019 08:00:00", "garbage", ""),
          Folder(Dup, -1, "Dup"),
          File(Same1, Dup, "same.txt"),
          File(Same2, Dup, "same.txt"),
          File(OddName, Dup, "odd\tname.txt"),
      },
      aVersion);
}

void WritePackedSampleReport(const QString& aPath) {
  const QString plain = aPath + QStringLiteral(".plain");
  WriteSampleReport(plain);
  PackReportFile(plain, aPath);
  QFile::remove(plain);
}

TTableRows ReadRows(const QString& aDatabase, const char* aQuery) {
  TSQLiteConnection db(aDatabase, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement query = db.Prepare(aQuery);
  TTableRows rows;
  while (query.Step()) {
    std::vector<QString> row;
    for (int c = 0; c < query.ColumnCount(); ++c) {
      switch (query.ColumnType(c)) {
        case SQLITE_NULL:
          row.push_back(QStringLiteral("NULL"));
          break;
        case SQLITE_INTEGER:
          row.push_back(QStringLiteral("int ") + QString::number(query.ColumnInt64(c)));
          break;
        default:
          row.push_back(QStringLiteral("type %1 ").arg(query.ColumnType(c)) + query.ColumnText(c));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TTableRows MarkRows(const QString& aDatabase) {
  return ReadRows(aDatabase,
                  "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map "
                  "ORDER BY id;");
}
