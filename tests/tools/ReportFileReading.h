#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <iosfwd>
#include <vector>

#include "tools/TReportWriter.h"

// Reading back what the report tools wrote, for the checks of the tools' tests.

// All rows of struct_drive_table in table order.
std::vector<TReportRow> ReadRows(const QString& aPath);

// The information items by name; integers as qint64, texts as QString.
QMap<QString, QVariant> ReadInformation(const QString& aPath);

// Inflates one complete zlib stream (RFC 1950) in pieces. Fails the current
// test when the stream is broken, incomplete or followed by more bytes.
QByteArray Inflate(const QByteArray& aPacked);

// Lets GoogleTest show rows in its messages.
void PrintTo(const TReportRow& aRow, std::ostream* aOut);
