#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "cli/TRecordWriter.h"
#include "common/TCheckState.h"

class TDirectoryList;

// The record of one folder or file as ls and the searches print it.
namespace EntryRecord {

// The columns of ls: id, type, deleted, size, created, changed, accessed,
// tick, comment, name. The searches put position and parent in front.
QStringList ListColumns();
QStringList SearchColumns();

// aEntry's values for ListColumns: the size in bytes (a folder's contents
// size when the report has one), the dates as the viewer reads them.
std::vector<TFieldValue> ListValues(const TDirectoryList& aEntry, TCheckState aTick, bool aHasComment);
std::vector<TFieldValue> SearchValues(qint64 aPosition, const TDirectoryList& aEntry, TCheckState aTick,
                                      bool aHasComment);

// A date-time value as YYYY-MM-DD HH:MM:SS; empty for a value that is no date.
QString DateText(double aValue);
// "checked", "unchecked" or "mixed", by the stored encoding of the state.
QString StateText(TCheckState aState);

}  // namespace EntryRecord
