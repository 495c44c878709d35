#include "marks/CommentStore.h"

#include "marks/CheckStore.h"
#include "marks/MarksSql.h"
#include "marks/TCommentReader.h"

void SaveComment(TSQLiteConnection& aDB, const QString& aText, qint64 aId) {
  bool hasRow = false;
  {
    TSQLiteStatement probe(aDB, MarksSql::FillInts(MarksSql::CommentRowProbe, {aId}));
    hasRow = probe.Step();
  }
  if (!hasRow) {
    // The item gets a row in the state it shows now. Its state does not
    // change, so neither its ancestors nor its siblings may change either.
    TCheckState state = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    const int stored = ReadInheritedCheckState(aDB, state, forFolder, aId) ? 1 : 0;
    TSQLiteStatement insert(aDB, MarksSql::query_Insert);
    insert.BindInt64(1, aId);
    insert.BindInt64(2, stored);
    insert.BindInt64(3, stored);
    insert.BindInt64(4, ReadParentID(aDB, aId));
    insert.Run();
  }
  TSQLiteStatement write(aDB, MarksSql::CommentWrite);
  write.BindText(1, aText);
  write.BindInt64(2, aId);
  write.Step();
}

bool ReadComment(TSQLiteConnection& aDB, QString& aText, qint64 aId) { return TCommentReader(aDB).Read(aText, aId); }

bool CommentHasText(const QString& aText) {
  for (const QChar c : aText)
    if (c.unicode() > 0x20) return true;
  return false;
}
