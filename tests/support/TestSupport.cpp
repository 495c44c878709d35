#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

TTestDir::TTestDir() { EXPECT_TRUE(fDir.isValid()); }

QString TTestDir::Path(const QString& aName) const { return fDir.filePath(aName); }

void WriteReport(const QString& aPath, std::initializer_list<TReportRow> aRows, const QString& aVersion) {
  WriteReport(aPath, std::vector<TReportRow>(aRows), aVersion);
}

void WriteReport(const QString& aPath, const std::vector<TReportRow>& aRows, const QString& aVersion) {
  TReportWriter writer(aPath);
  if (!aVersion.isEmpty()) writer.AddInformation(QStringLiteral("version"), aVersion);
  writer.AddInformation(QStringLiteral("source"), QStringLiteral("test drive"));
  for (const TReportRow& row : aRows) writer.AddEntry(row);
  writer.Finish();
}

TReportRow Folder(qint64 aId, qint64 aParent, const QString& aName) {
  TReportRow row;
  row.id = aId;
  row.parent = aParent;
  row.isFolder = true;
  row.name = aName;
  return row;
}

TReportRow File(qint64 aId, qint64 aParent, const QString& aName, qint64 aSize) {
  TReportRow row;
  row.id = aId;
  row.parent = aParent;
  row.name = aName;
  row.size = aSize;
  return row;
}

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteAll(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(aBytes), aBytes.size());
}
