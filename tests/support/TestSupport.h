#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <vector>

#include "tools/TReportWriter.h"

// A temporary folder that lives as long as the test that made it.
class TTestDir {
public:
  TTestDir();
  QString Path(const QString& aName) const;
  QString Root() const { return fDir.path(); }

private:
  QTemporaryDir fDir;
};

// Writes a small plain report with the given rows and "version" aVersion
// (no information item at all when aVersion is empty).
void WriteReport(const QString& aPath, std::initializer_list<TReportRow> aRows,
                 const QString& aVersion = QStringLiteral("1"));
void WriteReport(const QString& aPath, const std::vector<TReportRow>& aRows,
                 const QString& aVersion = QStringLiteral("1"));

// Convenience constructors for rows.
TReportRow Folder(qint64 aId, qint64 aParent, const QString& aName);
TReportRow File(qint64 aId, qint64 aParent, const QString& aName, qint64 aSize = 0);

QByteArray ReadAll(const QString& aPath);
void WriteAll(const QString& aPath, const QByteArray& aBytes);

// Damages the report at aPath as a bad page of its tick table would, for one
// item only: aFileId (an item of the top level, so that no rule asks for a
// row above it) gets an unticked row whose comment cannot be read, while its
// tick and every other row read. The tick table is made here, with the
// comment as its last column, so that the tick lies before the broken pages;
// call it before the report is first opened.
void BreakCommentOf(const QString& aPath, qint64 aFileId);

// Runs statements on a database (to leave rows an earlier session made, or
// schema objects a report may carry).
void ExecOn(const QString& aDatabase, const char* aSql);

// Every row of aTable by rowid, one line each: every column as its SQLite
// type and the hex of its bytes, so that two dumps are equal only when the
// rows are, byte for byte.
QStringList TableDump(const QString& aDatabase, const QString& aTable);
