#include "marks/CommentStore.h"

#include "marks/CheckStore.h"
#include "marks/MarksSql.h"
#include "marks/TCommentReader.h"

void SaveComment(TReportSession& aReport, const QString& aText, qint64 aId) {
  TSQLiteConnection& db = aReport.DB();
  // A text that cannot be stored as given is refused before anything is written.
  TSQLiteStatement write(db, MarksSql::CommentWrite);
  write.BindGivenText(1, aText);
  write.BindInt64(2, aId);
  TReportSession::TTransaction comment(aReport);
  bool hasRow = false;
  {
    TSQLiteStatement probe(db, MarksSql::FillInts(MarksSql::CommentRowProbe, {aId}));
    hasRow = probe.Step();
  }
  // The item gets a row in the tick it shows now, which changes no tick.
  if (!hasRow) EnsureCheckRow(aReport, aId);
  write.Step();
  comment.Commit();
}

bool ReadComment(TSQLiteConnection& aDB, QString& aText, qint64 aId) { return TCommentReader(aDB).Read(aText, aId); }

QString CommentToStore(const QString& aTyped) {
  QString text = aTyped;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return text;
}

QString CommentToEdit(const QString& aStored) {
  QString text = aStored;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

bool CommentHasText(const QString& aText) {
  for (const QChar c : aText)
    if (c.unicode() > 0x20) return true;
  return false;
}
