#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

// Which file names the shared MIME database's globs can match at all.
//
// Asking QMimeDatabase about a name no glob matches costs tens of
// microseconds (it walks its whole list of wildcard globs); a folder of
// recovered files easily has thousands of such extension keys ("data 12",
// "x.000123"), and sorting by type asks about every one. The index reads the
// same glob files the database is built from and answers quickly and
// conservatively: MayMatch is false only when no glob of any loaded file
// matches the name, in any letter case, so the database would answer with
// its default type. Unknown syntax makes the index answer true.
class TMimeGlobIndex {
public:
  // An index that is not loaded: MayMatch answers true for every name.
  TMimeGlobIndex() = default;

  // The index of this system's MIME database: every "mime/globs2" of the
  // data folders. Left unloaded when a MIME folder has no globs2 beside its
  // package files (the database would read those) or when none is found.
  static TMimeGlobIndex FromSystem();

  // Adds the lines of one globs2 file ("weight:type:glob[:flags]", '#'
  // comments) and marks the index loaded; a glob it cannot read (an escape,
  // an unclosed set) leaves it unloaded for good.
  void AddGlobs2(const QByteArray& aText);

  bool Loaded() const { return fLoaded && !fUnreadable; }
  bool MayMatch(QStringView aFileName) const;

  // Whether a glob matches a name: '*' any run, '?' one character,
  // "[...]" one of a set with ranges, '!' or '^' negating it. Both sides are
  // taken as given (callers lower-case them).
  static bool WildcardMatch(QStringView aPattern, QStringView aName);

private:
  bool fLoaded = false;
  bool fUnreadable = false;
  QSet<QString> fSuffixes;         // "*.ext" globs, as "ext", lower case
  QSet<QString> fNames;            // globs without wildcards, lower case
  std::vector<QString> fPatterns;  // every other glob, lower case
};
