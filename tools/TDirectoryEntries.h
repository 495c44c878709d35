#pragma once

#include <QString>
#include <QStringList>

#include "tools/TReportWriter.h"

// Reads a real folder tree into report rows, as a recovery tool would list a
// drive: the given folder plays the drive's root (it has no row; its contents
// carry ID_PARENT -1). Symbolic links are listed as files and never followed;
// entries that cannot be examined, and folders that cannot be read, are
// skipped and counted. Times are local times; creation is the birth time when
// the file system knows it, else the last status change. F_ATTR holds the
// permission bits, folders have F_SIZE 0 and the total size of everything
// below them in F_CHILDREN_SIZE. Entries of a folder are taken in byte order
// of their names, so the same tree always gives the same rows.
class TDirectoryEntries {
public:
  // aExcludedFiles: files that must not appear even when they lie in the tree
  // (the report being written, for one); matched by identity, not by name.
  explicit TDirectoryEntries(const QString& aRoot, const QStringList& aExcludedFiles = {});

  // Sends every row to aSink. A folder's contents come before its own row
  // (its size is known only then), but IDs are given folder by folder from
  // the top, so a folder's ID is lower than those of its contents. Throws
  // std::runtime_error when the root is not a readable folder.
  void Generate(const TRowSink& aSink);

  // Entries left out because they could not be examined or read.
  qint64 Skipped() const { return fSkipped; }

private:
  QString fRoot;
  QStringList fExcludedFiles;
  qint64 fSkipped = 0;
};
