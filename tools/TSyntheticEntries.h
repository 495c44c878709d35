#pragma once

#include <QString>

#include "tools/TReportWriter.h"

// Makes up the entries of a plausible source drive: folders of varying depth
// and width, files with realistic names (photos, documents, music, archives,
// programs; names with several dots, spaces, non-ASCII letters or no
// extension), sizes by kind and dates spread over 2004 to 2024. Optionally one
// top-level folder "big" holds a given number of files, for measuring large
// folders. The same arguments always give the same rows, on any machine.
// Folder and file names are unique within their folder (ignoring case).
class TSyntheticEntries {
public:
  // aEntries rows in all. With aBigFolderFiles > 0 the folder "big" and its
  // aBigFolderFiles files are part of them. Throws std::invalid_argument when
  // a count is negative or the big folder does not fit into aEntries.
  TSyntheticEntries(qint64 aEntries, qint64 aBigFolderFiles, quint64 aSeed);

  // Sends every row to aSink: each folder before its contents, IDs 1, 2, ...
  // in that order, the folder "big" first. Folders carry F_SIZE 0 and the
  // total size of everything below them in F_CHILDREN_SIZE. No row is marked
  // deleted here. Memory grows with the number of folders only.
  void Generate(const TRowSink& aSink) const;

  static QString BigFolderName() { return QStringLiteral("big"); }

private:
  qint64 fEntries;
  qint64 fBigFolderFiles;
  quint64 fSeed;
};
