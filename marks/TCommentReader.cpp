#include "marks/TCommentReader.h"

#include "marks/CommentStore.h"
#include "marks/MarksSql.h"

TCommentReader::TCommentReader(TSQLiteConnection& aDB) : fRead(aDB, MarksSql::ToPositional(MarksSql::CommentRead)) {}

bool TCommentReader::Read(QString& aText, qint64 aId) {
  fRead.Reset();
  fRead.BindInt64(1, aId);
  if (!fRead.Step()) return false;
  aText = fRead.ColumnText(0);
  fRead.Reset();
  return CommentHasText(aText);
}

bool TCommentReader::HasComment(qint64 aId) {
  QString text;
  return Read(text, aId);
}
