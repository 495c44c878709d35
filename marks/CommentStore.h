#pragma once

#include <QString>

#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"

// The comment store: one comment per item, in the
// `comment` column of the item's row. The text is always a bound parameter.
// Database errors are thrown as ESQLiteError. One thread at a time.

// Stores aText as aId's comment (an empty text is stored as an empty string,
// not NULL). An item without a row first gets one in the tick it shows, and
// so do the ancestors it inherits that tick through (EnsureCheckRow); no tick
// changes. A text with bytes that are not UTF-8 is refused with the reason
// before anything is written (TSQLiteStatement::BindGivenText). One action:
// stored when it returns, nothing of it when it throws.
void SaveComment(TReportSession& aReport, const QString& aText, qint64 aId);

// The comment stored for aId; see TCommentReader::Read. Prepares its statement
// per call: loaders reading many items keep a TCommentReader instead.
bool ReadComment(TSQLiteConnection& aDB, QString& aText, qint64 aId);

// Whether a comment counts as written: something is left once leading and
// trailing blanks and control characters (every code up to U+0020) are removed.
bool CommentHasText(const QString& aText);

// Comments are kept with CR LF line ends, whatever ends the typed text's
// lines; a text box works with LF.
QString CommentToStore(const QString& aTyped);
QString CommentToEdit(const QString& aStored);
