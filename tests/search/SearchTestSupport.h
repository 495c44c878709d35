#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "report/TSQLiteDatabase.h"
#include "search/TSearchStatement.h"

// Prepares aStatement on aDB, binds value k as text at position k+1 (as the
// main window does) and returns the ID_FILE of every row, sorted.
std::vector<qint64> RunSearch(TSQLiteConnection& aDB, const TSearchStatement& aStatement);

// The number of rows of struct_drive_table.
qint64 CountEntries(TSQLiteConnection& aDB);

// Readable failure messages for Qt's texts.
void PrintTo(const QString& aText, std::ostream* aOut);
void PrintTo(const QByteArray& aText, std::ostream* aOut);
void PrintTo(const QStringList& aTexts, std::ostream* aOut);
