#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "tools/TReportWriter.h"

// What a generated report holds and where its entries come from.
struct TReportGeneratorOptions {
  enum class TSource { Synthetic, Directory };
  TSource source = TSource::Synthetic;
  QString directory;                                     // Directory: the folder tree to walk
  QStringList excludedFiles;                             // Directory: files to leave out (see TDirectoryEntries)
  qint64 entries = 0;                                    // Synthetic: rows in all
  qint64 bigFolderFiles = 0;                             // Synthetic: files of the top-level folder "big"; 0 for none
  double deletedShare = 0.0;                             // 0 .. 1: the chance of each entry to be marked deleted
  quint64 seed = 1;                                      // made-up entries and deleted marks
  std::optional<QString> version = QStringLiteral("1");  // no "version" item when empty
  QString created;                                       // the "created" item; the current local time when empty
};

// Counts of what was generated.
struct TReportStats {
  qint64 entries = 0;
  qint64 folders = 0;
  qint64 files = 0;
  qint64 deleted = 0;
  qint64 bytes = 0;    // sum of the files' F_SIZE
  qint64 skipped = 0;  // Directory: entries that could not be read
};

// Produces the rows of a report from a real folder tree or made up, marks a
// share of them deleted, and writes whole reports with their information
// items ("version", "tool", "created", "source", "entries").
class TReportGenerator {
public:
  // Throws std::invalid_argument for options that make no report.
  explicit TReportGenerator(TReportGeneratorOptions aOptions);

  // Sends every row to aSink. The deleted marks depend on the seed and on the
  // order of the rows only. Throws std::runtime_error when the folder tree
  // cannot be read.
  TReportStats Generate(const TRowSink& aSink) const;

  // Writes the information items and all rows; the caller finishes aWriter.
  TReportStats Write(TReportWriter& aWriter) const;

  // Creates the plain report database aPath (replacing a file of that name).
  TReportStats WriteReport(const QString& aPath) const;

  const TReportGeneratorOptions& Options() const { return fOptions; }

private:
  TReportGeneratorOptions fOptions;
};
