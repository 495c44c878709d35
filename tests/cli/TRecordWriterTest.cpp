#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "cli/TRecordWriter.h"

TEST(TRecordWriter, TsvHasAHeaderAndOneLinePerRecord) {
  std::ostringstream out;
  TRecordWriter writer(out, TOutputFormat::Tsv, {"id", "flag", "name"});
  EXPECT_EQ(out.str(), "id\tflag\tname\n");
  writer.Write({qint64(-1), true, QStringLiteral("a\tb\nc\rd\\e")});
  writer.Write({qint64(9223372036854775807LL), false, QString::fromUtf8("Фото 1.jpg")});
  EXPECT_EQ(out.str(),
            "id\tflag\tname\n"
            "-1\tyes\ta\\tb\\nc\\rd\\\\e\n"
            "9223372036854775807\tno\t\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE 1.jpg\n");
}

TEST(TRecordWriter, JsonPrintsOneObjectPerLineInColumnOrder) {
  std::ostringstream out;
  TRecordWriter writer(out, TOutputFormat::Json, {"name", "id", "deleted"});
  EXPECT_EQ(out.str(), "");
  const QString nasty = QStringLiteral("q\"b\\s/\t\n") + QChar(0x01) + QChar(0x1f) + QString::fromUtf8("ü");
  writer.Write({nasty, qint64(42), false});
  const std::string line = out.str();
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.rfind("{\"name\":", 0), 0u);
  EXPECT_NE(line.find("\\u0001"), std::string::npos);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonObject object = document.object();
  EXPECT_EQ(object.value("name").toString(), nasty);
  EXPECT_EQ(object.value("id").toInteger(), 42);
  EXPECT_TRUE(object.value("deleted").isBool());
  EXPECT_FALSE(object.value("deleted").toBool());
}

TEST(TRecordWriter, RefusesARecordThatDoesNotMatchItsColumns) {
  std::ostringstream out;
  TRecordWriter writer(out, TOutputFormat::Tsv, {"a", "b"});
  EXPECT_THROW(writer.Write({qint64(1)}), std::logic_error);
}

// Messages keep their lines; every other control character is escaped as in
// TSV, and backslashes and tabs are left for the reader.
TEST(TRecordWriter, MessagesKeepTheirLinesAndEscapeControlCharacters) {
  const struct {
    QString text;
    QString shown;
  } cases[] = {
      {QStringLiteral("two\nlines"), QStringLiteral("two\nlines")},
      {QString::fromUtf8("\x1b]2;owned\x07 t"), QStringLiteral("\\033]2;owned\\007 t")},
      {QStringLiteral("cr\rtab\tback\\slash"), QStringLiteral("cr\\rtab\\tback\\slash")},
      {QString::fromUtf8("del\x7f c1\xc2\x9b \xc3\xa9"), QString::fromUtf8("del\\177 c1\\302\\233 \xc3\xa9")},
  };
  for (const auto& c : cases) EXPECT_EQ(TRecordWriter::MessageText(c.text), c.shown);
}
