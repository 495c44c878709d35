#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <variant>
#include <vector>

// How the program prints its records.
enum class TOutputFormat {
  Tsv,  // a header line, then one tab-separated line per record
  Json  // one JSON object per record and line, keyed by the column names
};

// One value of a record: numbers and flags keep their kind in JSON.
using TFieldValue = std::variant<qint64, bool, QString>;

// Prints records with a fixed list of columns to a stream, as text in UTF-8.
// In TSV the header is printed at once, even when no record follows; a flag
// prints as "yes" or "no"; a backslash, tab, line feed and carriage return
// inside a text print as \\, \t, \n and \r, so every record stays one line,
// and every other control character (ESC, DEL, the C1 controls) as the
// octal values of its UTF-8 bytes (\033), as "ls -b" does: a file name
// never sends the terminal a command.
class TRecordWriter {
public:
  TRecordWriter(std::ostream& aOut, TOutputFormat aFormat, const QStringList& aColumns);

  // aValues must hold one value per column, in column order.
  void Write(const std::vector<TFieldValue>& aValues);

  // A text as one TSV field.
  static QString TsvField(const QString& aText);
  // A message for standard error: its lines as they are, every other
  // control character as TsvField prints it (\033), since a message may
  // quote what a report holds (a constraint's name in the engine's text).
  static QString MessageText(const QString& aText);
  // A text as a JSON string literal, quotes included.
  static QString JsonString(const QString& aText);

private:
  std::ostream& fOut;
  TOutputFormat fFormat;
  QStringList fColumns;
};
