#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "marks/CheckStore.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"

// One row of check_and_comment_map as the tick tests see it.
struct TMarkRow {
  qint64 checked = 0;
  qint64 checkForFolder = 0;
  qint64 id_parent = 0;
  bool operator==(const TMarkRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& aOut, const TMarkRow& aRow) {
  return aOut << "{checked " << aRow.checked << ", checkForFolder " << aRow.checkForFolder << ", id_parent "
              << aRow.id_parent << "}";
}

// A temporary report with the given drive-table rows, prepared as the load
// prepares it (check_and_comment_map, its two indexes and the drive table's
// ID indexes), opened in a session of its own (no running transaction), so
// every test starts with a fresh helper.
class TMarksTestDb {
public:
  explicit TMarksTestDb(std::initializer_list<TReportRow> aRows)
      : TMarksTestDb(std::vector<TReportRow>(aRows.begin(), aRows.end())) {}
  explicit TMarksTestDb(const std::vector<TReportRow>& aRows) {
    const QString path = fDir.Path(QStringLiteral("report.orcarep"));
    WriteReport(path, aRows);
    fSession.DB().Open(path);
    for (const char* sql : {ReportSchema::CreateIdInd, ReportSchema::CreatePidInd, ReportSchema::CreatePIDAndIsFoldInd,
                            ReportSchema::CreateCheckAndCommentMap, ReportSchema::CreateIdParAndCheckIndex,
                            ReportSchema::CreateFileIdIndex})
      fSession.DB().Exec(sql);
  }
  TReportSession& Session() { return fSession; }
  TSQLiteConnection& DB() { return fSession.DB(); }
  QString Path() const { return fDir.Path(QStringLiteral("report.orcarep")); }

  // Writes a tick row directly, as an earlier session would have left it.
  void Put(qint64 aFileID, qint64 aChecked, qint64 aCheckForFolder, qint64 aIdParent) {
    TSQLiteStatement s = DB().Prepare(
        "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES (?, ?, ?, ?);");
    s.BindInt64(1, aFileID);
    s.BindInt64(2, aChecked);
    s.BindInt64(3, aCheckForFolder);
    s.BindInt64(4, aIdParent);
    s.Run();
  }

  std::optional<TMarkRow> Row(qint64 aFileID) {
    TSQLiteStatement s =
        DB().Prepare("SELECT checked, checkForFolder, id_parent FROM check_and_comment_map WHERE fileID = ?;");
    s.BindInt64(1, aFileID);
    if (!s.Step()) return std::nullopt;
    return TMarkRow{s.ColumnInt64(0), s.ColumnInt64(1), s.ColumnInt64(2)};
  }

  // Every row, by fileID.
  std::map<qint64, TMarkRow> Rows() {
    std::map<qint64, TMarkRow> rows;
    TSQLiteStatement s = DB().Prepare("SELECT fileID, checked, checkForFolder, id_parent FROM check_and_comment_map;");
    while (s.Step()) {
      const qint64 id = s.ColumnInt64(0);
      EXPECT_FALSE(rows.contains(id)) << "second row for fileID " << id;
      rows[id] = TMarkRow{s.ColumnInt64(1), s.ColumnInt64(2), s.ColumnInt64(3)};
    }
    return rows;
  }

  qint64 Count(const char* aSql) {
    TSQLiteStatement s = DB().Prepare(aSql);
    return s.Step() ? s.ColumnInt64(0) : -1;
  }

private:
  TTestDir fDir;
  TReportSession fSession;
};

// The drive of most tick tests:
//   -1 root
//      1 folder A: 11 file, 12 file, 13 folder A3: 131 file, 132 folder: 1321 file
//      2 folder B: 21 file
//      3 file
inline std::initializer_list<TReportRow> StandardDrive() {
  static const std::initializer_list<TReportRow> rows = {
      Folder(1, -1, "A"),      File(11, 1, "a1.txt"), File(12, 1, "a2.txt"), Folder(13, 1, "A3"),  File(131, 13, "x"),
      Folder(132, 13, "deep"), File(1321, 132, "y"),  Folder(2, -1, "B"),    File(21, 2, "b.txt"), File(3, -1, "c.txt"),
  };
  return rows;
}
