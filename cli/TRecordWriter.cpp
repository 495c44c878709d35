#include "cli/TRecordWriter.h"

#include <ostream>
#include <stdexcept>

TRecordWriter::TRecordWriter(std::ostream& aOut, TOutputFormat aFormat, const QStringList& aColumns)
    : fOut(aOut), fFormat(aFormat), fColumns(aColumns) {
  if (fFormat != TOutputFormat::Tsv) return;
  QStringList header;
  for (const QString& column : fColumns) header << TsvField(column);
  fOut << header.join(QLatin1Char('\t')).toStdString() << '\n';
}

namespace {
// What a terminal may take for a command (ESC starts one; U+009B is one):
// the C0 controls, DEL and the C1 controls.
bool isControl(char16_t aCode) { return aCode < 0x20 || (aCode >= 0x7F && aCode <= 0x9F); }
}  // namespace

QString TRecordWriter::TsvField(const QString& aText) {
  QString field;
  field.reserve(aText.size());
  for (const QChar c : aText) {
    switch (c.unicode()) {
      case '\\':
        field += QLatin1String("\\\\");
        break;
      case '\t':
        field += QLatin1String("\\t");
        break;
      case '\n':
        field += QLatin1String("\\n");
        break;
      case '\r':
        field += QLatin1String("\\r");
        break;
      default:
        if (isControl(c.unicode()))
          for (const char byte : QString(c).toUtf8())
            field += QStringLiteral("\\%1").arg(uchar(byte), 3, 8, QLatin1Char('0'));
        else
          field += c;
    }
  }
  return field;
}

QString TRecordWriter::MessageText(const QString& aText) {
  QString text;
  text.reserve(aText.size());
  for (const QChar c : aText) {
    if (c != QLatin1Char('\n') && isControl(c.unicode()))
      text += TsvField(QString(c));
    else
      text += c;
  }
  return text;
}

QString TRecordWriter::JsonString(const QString& aText) {
  QString literal = QStringLiteral("\"");
  literal.reserve(aText.size() + 2);
  for (const QChar c : aText) {
    const char16_t code = c.unicode();
    switch (code) {
      case '"':
        literal += QLatin1String("\\\"");
        break;
      case '\\':
        literal += QLatin1String("\\\\");
        break;
      case '\b':
        literal += QLatin1String("\\b");
        break;
      case '\f':
        literal += QLatin1String("\\f");
        break;
      case '\n':
        literal += QLatin1String("\\n");
        break;
      case '\r':
        literal += QLatin1String("\\r");
        break;
      case '\t':
        literal += QLatin1String("\\t");
        break;
      default:
        if (isControl(code))
          literal += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        else
          literal += c;
    }
  }
  literal += QLatin1Char('"');
  return literal;
}

void TRecordWriter::Write(const std::vector<TFieldValue>& aValues) {
  if (qsizetype(aValues.size()) != fColumns.size()) throw std::logic_error("a record does not match its columns");
  QString line;
  for (qsizetype i = 0; i < fColumns.size(); ++i) {
    const TFieldValue& value = aValues[size_t(i)];
    QString text;
    if (const auto* number = std::get_if<qint64>(&value))
      text = QString::number(*number);
    else if (const auto* flag = std::get_if<bool>(&value))
      text = fFormat == TOutputFormat::Json ? QLatin1String(*flag ? "true" : "false")
                                            : QLatin1String(*flag ? "yes" : "no");
    else
      text = fFormat == TOutputFormat::Json ? JsonString(std::get<QString>(value)) : TsvField(std::get<QString>(value));
    if (fFormat == TOutputFormat::Json) {
      line += i == 0 ? QStringLiteral("{") : QStringLiteral(",");
      line += JsonString(fColumns[i]) + QLatin1Char(':') + text;
    } else {
      if (i > 0) line += QLatin1Char('\t');
      line += text;
    }
  }
  if (fFormat == TOutputFormat::Json) line += QLatin1Char('}');
  fOut << line.toStdString() << '\n';
}
