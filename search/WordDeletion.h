#pragma once

#include <QString>

// Ctrl+Backspace and Ctrl+Delete in the search box and the comment box:
// deleting a word up to the nearest delimiter, as pure text arithmetic.
namespace WordDeletion {

enum class TDirection {
  Backward,  // Ctrl+Backspace
  Forward    // Ctrl+Delete
};

// The outcome: the new text and caret, and the one run of characters of the
// old text that was removed (so that a text box can remove just that run and
// keep its undo history).
struct TResult {
  QString text;
  int caret = 0;
  int removedFrom = 0;
  int removedCount = 0;

  bool operator==(const TResult&) const = default;
};

// The fourteen word delimiters: ; , . blank ! @ # $ % ^ & ( ) -
bool IsDelimiter(QChar aChar);

// aCaret is the number of characters before the caret (with a selection,
// its start; the selection itself is ignored), clamped to the text.
// Backward: the character right before the caret always goes; the scan goes
// on leftwards to the nearest delimiter, which stays, and the blanks that
// end the kept head go too; the caret ends after the kept head.
// Forward: the scan starts right after the caret and never looks at the
// last character; everything up to and including the nearest delimiter goes,
// and the blanks after it; with no delimiter everything after the caret
// goes. The caret stays.
TResult DeleteWord(const QString& aText, int aCaret, TDirection aDirection);

}  // namespace WordDeletion
