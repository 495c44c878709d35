#include "tools/TReportGenerator.h"

#include <QDateTime>
#include <stdexcept>
#include <utility>

#include "common/NativePath.h"
#include "tools/ReportDateText.h"
#include "tools/TDirectoryEntries.h"
#include "tools/TSplitMix64.h"
#include "tools/TSyntheticEntries.h"

#ifndef KESTREL_TOOL_VERSION
#define KESTREL_TOOL_VERSION "0"
#endif

namespace {
// Keeps the deleted marks apart from the streams of the made-up entries.
constexpr quint64 kDeletedStream = 0x64656C65746564ull;
}  // namespace

TReportGenerator::TReportGenerator(TReportGeneratorOptions aOptions) : fOptions(std::move(aOptions)) {
  if (!(fOptions.deletedShare >= 0.0 && fOptions.deletedShare <= 1.0))
    throw std::invalid_argument("the deleted share must lie between 0 and 1");
  if (fOptions.source == TReportGeneratorOptions::TSource::Directory && fOptions.directory.isEmpty())
    throw std::invalid_argument("no folder to walk");
  if (fOptions.source == TReportGeneratorOptions::TSource::Synthetic)
    TSyntheticEntries(fOptions.entries, fOptions.bigFolderFiles, fOptions.seed);  // checks the counts
}

TReportStats TReportGenerator::Generate(const TRowSink& aSink) const {
  TReportStats stats;
  TSplitMix64 deleted(TSplitMix64::Derive(fOptions.seed, kDeletedStream));
  const TRowSink count = [&](TReportRow& aRow) {
    aRow.isDeleted = deleted.Chance(fOptions.deletedShare);
    ++stats.entries;
    if (aRow.isFolder) {
      ++stats.folders;
    } else {
      ++stats.files;
      stats.bytes += aRow.size;
    }
    if (aRow.isDeleted) ++stats.deleted;
    aSink(aRow);
  };
  if (fOptions.source == TReportGeneratorOptions::TSource::Directory) {
    TDirectoryEntries walk(fOptions.directory, fOptions.excludedFiles);
    walk.Generate(count);
    stats.skipped = walk.Skipped();
  } else {
    TSyntheticEntries(fOptions.entries, fOptions.bigFolderFiles, fOptions.seed).Generate(count);
  }
  return stats;
}

TReportStats TReportGenerator::Write(TReportWriter& aWriter) const {
  if (fOptions.version) {
    bool isNumber = false;
    const qint64 number = fOptions.version->toLongLong(&isNumber);
    if (isNumber)
      aWriter.AddInformation(QStringLiteral("version"), number);
    else
      aWriter.AddInformation(QStringLiteral("version"), *fOptions.version);
  }
  aWriter.AddInformation(QStringLiteral("tool"), QStringLiteral("kestrel-make-report " KESTREL_TOOL_VERSION));
  aWriter.AddInformation(QStringLiteral("created"),
                         fOptions.created.isEmpty() ? ReportDateTextFromLocal(std::time(nullptr)) : fOptions.created);
  const bool fromFolder = fOptions.source == TReportGeneratorOptions::TSource::Directory;
  aWriter.AddInformation(QStringLiteral("source"), fromFolder
                                                       ? NativePath::Shown(NativePath::Absolute(fOptions.directory))
                                                       : QStringLiteral("synthetic, seed %1").arg(fOptions.seed));
  const TReportStats stats = Generate([&aWriter](TReportRow& aRow) { aWriter.AddEntry(aRow); });
  aWriter.AddInformation(QStringLiteral("entries"), stats.entries);
  return stats;
}

TReportStats TReportGenerator::WriteReport(const QString& aPath) const {
  TReportWriter writer(aPath);
  const TReportStats stats = Write(writer);
  writer.Finish();
  return stats;
}
