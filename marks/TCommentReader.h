#pragma once

#include <QString>

#include "report/TSQLiteDatabase.h"

// Reads items' comments over one statement prepared once; a loader that asks
// for many entries' comment flags keeps one reader for its whole run instead
// of preparing a statement per entry. The connection must outlive the reader;
// one thread at a time.
class TCommentReader {
public:
  // Throws ESQLiteError (check_and_comment_map must exist).
  explicit TCommentReader(TSQLiteConnection& aDB);

  // The comment stored for aId: when the item has a row, aText
  // gets its comment (NULL gives empty text) and the result is whether the
  // comment has text (CommentHasText); without a row aText is left as it was
  // and the result is false. Throws ESQLiteError.
  bool Read(QString& aText, qint64 aId);
  // Only whether aId has a comment with text.
  bool HasComment(qint64 aId);

private:
  TSQLiteStatement fRead;
};
