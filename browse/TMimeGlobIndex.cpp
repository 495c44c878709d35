#include "browse/TMimeGlobIndex.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
bool hasWildcard(QStringView aGlob) {
  for (const QChar c : aGlob)
    if (c == u'*' || c == u'?' || c == u'[') return true;
  return false;
}

// The end (one past ']') of the set starting at aAt ('['), or -1 when it is
// not closed. A ']' right after the opening (or after its negation) is a
// member, not the end.
qsizetype setEnd(QStringView aPattern, qsizetype aAt) {
  qsizetype i = aAt + 1;
  if (i < aPattern.size() && (aPattern[i] == u'!' || aPattern[i] == u'^')) ++i;
  if (i < aPattern.size() && aPattern[i] == u']') ++i;
  for (; i < aPattern.size(); ++i)
    if (aPattern[i] == u']') return i + 1;
  return -1;
}

// Whether aChar is in the set aPattern[aAt, aEnd) ("[...]", aEnd from setEnd).
bool inSet(QStringView aPattern, qsizetype aAt, qsizetype aEnd, QChar aChar) {
  qsizetype i = aAt + 1;
  const qsizetype last = aEnd - 1;  // the closing ']'
  bool negated = false;
  if (aPattern[i] == u'!' || aPattern[i] == u'^') {
    negated = true;
    ++i;
  }
  bool found = false;
  for (; i < last; ++i) {
    if (i + 2 < last && aPattern[i + 1] == u'-') {
      found = found || (aChar >= aPattern[i] && aChar <= aPattern[i + 2]);
      i += 2;
    } else {
      found = found || aChar == aPattern[i];
    }
  }
  return found != negated;
}
}  // namespace

bool TMimeGlobIndex::WildcardMatch(QStringView aPattern, QStringView aName) {
  qsizetype p = 0, n = 0;
  qsizetype starP = -1, starN = 0;  // where the last '*' resumes
  while (n < aName.size()) {
    if (p < aPattern.size()) {
      const QChar c = aPattern[p];
      if (c == u'*') {
        starP = ++p;
        starN = n;
        continue;
      }
      qsizetype next = p + 1;
      bool ok = false;
      if (c == u'?') {
        ok = true;
      } else if (c == u'[' && (next = setEnd(aPattern, p)) > 0) {
        ok = inSet(aPattern, p, next, aName[n]);
      } else {
        next = p + 1;
        ok = c == aName[n];
      }
      if (ok) {
        p = next;
        ++n;
        continue;
      }
    }
    if (starP < 0) return false;
    p = starP;
    n = ++starN;
  }
  while (p < aPattern.size() && aPattern[p] == u'*') ++p;
  return p == aPattern.size();
}

TMimeGlobIndex TMimeGlobIndex::FromSystem() {
  TMimeGlobIndex index;
  const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                        QStandardPaths::LocateDirectory);
  for (const QString& folder : folders) {
    const QDir dir(folder);
    QFile globs(dir.filePath(QStringLiteral("globs2")));
    if (globs.open(QIODevice::ReadOnly)) {
      index.AddGlobs2(globs.readAll());
    } else if (dir.exists(QStringLiteral("mime.cache")) || dir.exists(QStringLiteral("packages"))) {
      return TMimeGlobIndex();  // the database reads globs this index cannot see
    }
  }
  return index;
}

void TMimeGlobIndex::AddGlobs2(const QByteArray& aText) {
  fLoaded = true;
  for (const QByteArray& rawLine : aText.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> fields = line.split(':');
    if (fields.size() < 3) continue;
    const QString glob = QString::fromUtf8(fields[2]).toLower();
    if (glob.isEmpty()) continue;
    if (glob.contains(u'\\') || (glob.contains(u'[') && !glob.contains(u']'))) {
      fUnreadable = true;  // syntax this index does not read: ask the database for everything
      return;
    }
    if (glob.startsWith(QStringLiteral("*.")) && !hasWildcard(QStringView(glob).mid(2)))
      fSuffixes.insert(glob.mid(2));
    else if (!hasWildcard(glob))
      fNames.insert(glob);
    else
      fPatterns.push_back(glob);
  }
}

bool TMimeGlobIndex::MayMatch(QStringView aFileName) const {
  if (!Loaded()) return true;
  const QString name = aFileName.toString().toLower();
  for (const QChar c : name)
    if (c.isSurrogate()) return true;  // '?' and sets count characters, not units
  if (fNames.contains(name)) return true;
  for (qsizetype dot = name.indexOf(u'.'); dot >= 0; dot = name.indexOf(u'.', dot + 1))
    if (fSuffixes.contains(name.mid(dot + 1))) return true;
  for (const QString& pattern : fPatterns)
    if (WildcardMatch(pattern, name)) return true;
  return false;
}
