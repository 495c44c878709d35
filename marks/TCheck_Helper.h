#pragma once

#include <memory>

#include "common/TCheckState.h"
#include "report/TSQLiteDatabase.h"

// The tick store of one open report: the reads, probes and writes
// on check_and_comment_map, over nine statements prepared once and reused.
//
// Rules for callers:
// - One thread at a time. The helper holds shared prepared statements; the
//   modal wait window guarantees that only one thread uses it.
// - The connection must outlive the helper, and both tables must exist when
//   it is created (the load creates check_and_comment_map). A report's
//   session (TReportSession) owns its helper and frees it before the
//   connection.
// - Database errors are thrown as ESQLiteError; a read that fails is never
//   answered as a tick or as "no row".
// - Damaged reports may link rows in cycles: the cascade visits each row once.
class TCheck_Helper {
public:
  // How often IsChecked repeats a failed lookup before it gives up.
  static constexpr int MaxReadRepeats = 3;

  // Create: prepares the nine statements. Throws ESQLiteError.
  explicit TCheck_Helper(TSQLiteConnection& aDB);
  // Destroy: releases the nine statements.
  ~TCheck_Helper();
  TCheck_Helper(const TCheck_Helper&) = delete;
  TCheck_Helper& operator=(const TCheck_Helper&) = delete;

  TSQLiteConnection& DB() const { return fDB; }
  // The handle the statements were prepared on; differs from DB().Handle()
  // once the connection was closed or reopened.
  sqlite3* Handle() const { return fHandle; }

  // Whether aId has a row; aChSt and aChStFF get its converted checked and
  // checkForFolder, both unchecked without a row. A failed lookup (another
  // program holding the report for a moment) is repeated up to
  // MaxReadRepeats times; one that keeps failing is thrown as ESQLiteError,
  // so that no caller takes it for an item without a row and writes one.
  bool IsChecked(qint64 aId, TCheckState& aChSt, TCheckState& aChStFF);

  // Writes aId's own row (update, or insert with the drive table's parent)
  // with the checkForFolder bookkeeping and, for a definite
  // state, cascades `checked` down over the rows below.
  void CheckFile(qint64 aId, TCheckState aChecked);
  // CheckFile without the cascade: aId's own row only.
  void WriteRow(qint64 aId, TCheckState aChecked);
  // WriteRow where the caller knows the row: aId has one, holding aOld and
  // aOldForFolder.
  void UpdateRow(qint64 aId, TCheckState aChecked, TCheckState aOld, TCheckState aOldForFolder);
  // WriteRow where the caller knows aId has no row and aParent is its
  // ID_PARENT (-1 without an entry).
  void InsertRow(qint64 aId, TCheckState aChecked, qint64 aParent);

  // The downward cascade: every row below aIdParent that is reached through
  // rows takes aChSt (definite) in both columns. The tick store keeps every
  // row's parent in the table too, so that is every row below it. Each row is
  // visited once.
  void CheckChildrenAndItself(qint64 aIdParent, TCheckState aChSt);

  // Probes over the rows whose id_parent is aIdParent (the root's own row,
  // fileID -1, is never counted).
  bool HaveCheckedChildren(qint64 aIdParent);
  bool HaveUnCheckedChildren(qint64 aIdParent);
  bool HaveMixedChildren(qint64 aIdParent);
  // Whether a drive-table entry with ID_PARENT aIdParent has no row.
  bool HaveChildrenNotInTbl(qint64 aIdParent);

  // Whether aIdParent has a row whose checkForFolder is exactly 1.
  bool ParentFolderChecked(qint64 aIdParent);

  // The item's ID_PARENT in the drive table; false and -1 when it has no entry.
  bool GetParentID(qint64 aId, qint64& aParentID);
  qint64 GetParentID(qint64 aId);

private:
  bool LookupOnce(qint64 aId, TCheckState& aChSt, TCheckState& aChStFF);
  bool Probe(TSQLiteStatement& aStatement, qint64 aIdParent);

  TSQLiteConnection& fDB;
  sqlite3* fHandle;
  TSQLiteStatement fRes_GetChecks;
  TSQLiteStatement fRes_unCh;
  TSQLiteStatement fRes_Ch;
  TSQLiteStatement fRes_chFF;
  TSQLiteStatement fRes_notInTbl;
  TSQLiteStatement fRes_Mix;
  TSQLiteStatement fRes_Update;
  TSQLiteStatement fRes_Insert;
  TSQLiteStatement fRes_GetParId;
  // The cascade's two statements, prepared at its first use.
  std::unique_ptr<TSQLiteStatement> fCascadeUpdate;
  std::unique_ptr<TSQLiteStatement> fCascadeChildren;
};

// Whether a state counts as mixed (stored as 2); every other state is definite.
constexpr bool IsMixedState(TCheckState aState) { return CheckStateToInt(aState) == 2; }
