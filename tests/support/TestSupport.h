#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <vector>

#include "tools/TReportWriter.h"

// A temporary folder that lives as long as the test that made it.
class TTestDir {
public:
  TTestDir();
  QString Path(const QString& aName) const;
  QString Root() const { return fDir.path(); }

private:
  QTemporaryDir fDir;
};

// Writes a small plain report with the given rows and "version" aVersion
// (no information item at all when aVersion is empty).
void WriteReport(const QString& aPath, std::initializer_list<TReportRow> aRows,
                 const QString& aVersion = QStringLiteral("1"));
void WriteReport(const QString& aPath, const std::vector<TReportRow>& aRows,
                 const QString& aVersion = QStringLiteral("1"));

// Convenience constructors for rows.
TReportRow Folder(qint64 aId, qint64 aParent, const QString& aName);
TReportRow File(qint64 aId, qint64 aParent, const QString& aName, qint64 aSize = 0);

QByteArray ReadAll(const QString& aPath);
void WriteAll(const QString& aPath, const QByteArray& aBytes);
