#include "search/WordDeletion.h"

#include <algorithm>

namespace WordDeletion {

bool IsDelimiter(QChar aChar) {
  static const QString delimiters = QStringLiteral(";,. !@#$%^&()-");
  return delimiters.contains(aChar);
}

TResult DeleteWord(const QString& aText, int aCaret, TDirection aDirection) {
  const int n = int(aText.size());
  const int c = std::clamp(aCaret, 0, n);
  // Positions below count characters from 1, as the rules are written:
  // character p is aText.at(p - 1).
  TResult result;
  if (aDirection == TDirection::Backward) {
    int p = c;
    for (;;) {
      --p;
      if (p < 1 || IsDelimiter(aText.at(p - 1))) break;
    }
    int headLength = std::max(p, 0);
    while (headLength > 0 && aText.at(headLength - 1) == QLatin1Char(' ')) --headLength;
    result.text = aText.left(headLength) + aText.mid(c);
    result.caret = headLength;
    result.removedFrom = headLength;
    result.removedCount = c - headLength;
  } else {
    int p = c;
    for (;;) {
      ++p;
      if (p > n - 1 || IsDelimiter(aText.at(p - 1))) break;
    }
    // Characters p+1 to n stay, without their leading blanks.
    int tailStart = std::min(p, n);
    while (tailStart < n && aText.at(tailStart) == QLatin1Char(' ')) ++tailStart;
    result.text = aText.left(c) + aText.mid(tailStart);
    result.caret = c;
    result.removedFrom = c;
    result.removedCount = tailStart - c;
  }
  return result;
}

}  // namespace WordDeletion
