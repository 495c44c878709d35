#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// How many name patterns one list (include or exclude) of the extended search
// takes. The patterns of a list are joined with "or" into one chain, and
// SQLite refuses an expression nested deeper than 1000 levels; with every
// other condition of the window in use, 997 in each list still prepare.
inline constexpr qsizetype MaxNamePatterns = 997;

// Whether a list of aCount patterns is more than a search can take.
inline bool TooManyNamePatterns(qsizetype aCount) { return aCount > MaxNamePatterns; }

// What the user is told instead of the engine's "Expression tree is too large".
inline QString TooManyNamePatternsText() {
  return QStringLiteral("Too many name patterns: at most %1").arg(MaxNamePatterns);
}

// How long one name pattern may be: SQLite's LIKE takes patterns of at most
// this many bytes of UTF-8 and fails a longer one with "LIKE or GLOB pattern
// too complex".
inline constexpr qsizetype MaxNamePatternBytes = 50000;

// Whether one of a search statement's bound patterns is longer than that.
inline bool NamePatternTooLong(const QStringList& aBoundPatterns) {
  for (const QString& pattern : aBoundPatterns)
    if (pattern.toUtf8().size() > MaxNamePatternBytes) return true;
  return false;
}

// What the user is told instead of the engine's text.
inline QString NamePatternTooLongText() {
  return QStringLiteral("A name pattern is too long: at most %1 bytes of text").arg(MaxNamePatternBytes);
}
