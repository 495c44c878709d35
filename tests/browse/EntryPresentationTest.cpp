#include <gtest/gtest.h>

#include <QLocale>

#include "browse/DateTimeValue.h"
#include "browse/EntryPresentation.h"
#include "browse/TDirectoryList.h"

using namespace EntryPresentation;

namespace {
std::unique_ptr<TDirectoryList> entry(const QString& aName, qint64 aSize, bool aFolder = false,
                                      double aCreate = DefaultDateTimeValue) {
  return TDirectoryList::Make(aName, 1, -1, aSize, aFolder, false, 0, aCreate, aCreate, aCreate);
}
}  // namespace

TEST(EntryPresentation, SizeTexts) {
  const struct {
    qint64 bytes;
    const char* kb;
  } kbCases[] = {{0, "0"},
                 {1, "1"},
                 {1024, "1"},
                 {1025, "2"},
                 {1048576, "1 024"},
                 {1073741824, "1 048 576"},
                 {5000000000LL, "4 882 813"}};
  for (const auto& c : kbCases) EXPECT_EQ(SizeInKBText(c.bytes), QString(c.kb)) << c.bytes;

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    qint64 bytes;
    const char* text;
  } displayCases[] = {{1023, "1,00 KB"},
                      {1048576, "1,00 MB (1024 KB)"},
                      {1572864000LL, "1,46 GB (1536000 KB)"},
                      {1099511627776LL, "1,00 TB (1073741824 KB)"},
                      {0, "0,00 KB"}};
  for (const auto& c : displayCases) EXPECT_EQ(SizeDisplayText(c.bytes), QString(c.text)) << c.bytes;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(SizeDisplayText(1023), QString("1.00 KB"));
  // "%.2f" groups no digits, whatever the locale does.
  for (const QLocale& locale :
       {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    const QString point = locale.decimalPoint();
    EXPECT_EQ(SizeDisplayText(1047552), "1023" + point + "00 KB");
    EXPECT_EQ(SizeDisplayText(1048576000LL), "1000" + point + "00 MB (1024000 KB)");
    EXPECT_EQ(SizeDisplayText(1048576LL * 1024 * 1000), "1000" + point + "00 GB (1048576000 KB)");
    EXPECT_EQ(SizeDisplayText(1099511627776LL * 2048), "2048" + point + "00 TB (2199023255552 KB)");
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The size display rule's unit without the KB count, and counts grouped by
// three as the KB count of the file list is.
TEST(EntryPresentation, SizeUnitAndGroupedNumbers) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    qint64 bytes;
    const char* unit;
  } unitCases[] = {{0, "0.00 KB"},
                   {-4096, "-4.00 KB"},
                   {1048575, "1024.00 KB"},
                   {1048576, "1.00 MB"},
                   {1572864000LL, "1.46 GB"},
                   {1099511627775LL, "1024.00 GB"},
                   {1099511627776LL, "1.00 TB"}};
  for (const auto& c : unitCases) {
    EXPECT_EQ(SizeUnitText(c.bytes), QString(c.unit)) << c.bytes;
    EXPECT_TRUE(SizeDisplayText(c.bytes).startsWith(c.unit)) << c.bytes << ": the size label's own unit";
  }
  const struct {
    qint64 value;
    const char* text;
  } groupCases[] = {{0, "0"},
                    {999, "999"},
                    {1000, "1 000"},
                    {12408, "12 408"},
                    {-1203, "-1 203"},
                    {-123456, "-123 456"},
                    {9223372036854775807LL, "9 223 372 036 854 775 807"}};
  for (const auto& c : groupCases) EXPECT_EQ(GroupedNumberText(c.value), QString(c.text)) << c.value;
}

TEST(EntryPresentation, CellTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const double midnight = EncodeDateTimeValue(QDate(2015, 5, 12));
  const double afternoon = EncodeDateTimeValue(QDate(2015, 5, 12), QTime(14, 20, 30));
  auto folder = entry("Photos", 0, true, midnight);
  auto file = entry("letter.pdf", 1025, false, afternoon);
  EXPECT_EQ(FilesCellText(*folder, colName), QString("Photos"));
  EXPECT_EQ(FilesCellText(*folder, colType), QString("Folder"));
  EXPECT_EQ(FilesCellText(*folder, colCreate), QString("5/12/2015")) << "midnight shows the date alone";
  EXPECT_EQ(FilesCellText(*file, colSize), QString("2"));
  EXPECT_EQ(FilesCellText(*file, colUpdate), QString("5/12/2015 2:20:30 PM"));
  EXPECT_FALSE(FilesCellText(*file, colType).isEmpty()) << "the MIME database describes .pdf";
  EXPECT_EQ(ShellTypeName(".no-such-extension-xyz"), QString());
}

TEST(EntryPresentation, Comparisons) {
  EXPECT_LT(CompareNames(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareNames(u"Readme", u"README"), 0);
  EXPECT_LT(CompareNames(u"abc", u"abcd"), 0) << "a name that begins the other comes first";
  EXPECT_GT(CompareNames(QString::fromUtf8("\xC3\xA4"), u"z"), 0) << "non-Latin letters compare by code";

  // Entries keep Latin-1 names one byte a character and others as UTF-16:
  // comparing entries must give what comparing their names as texts gives,
  // whichever way each side is kept (and for UTF-8 arguments too).
  const char* names[] = {"abc",
                         "ABD",
                         "\xC3\xA4"
                         "bc",
                         "\xC3\x84"
                         "BC",
                         "\xE5\x86\x99\xE7\x9C\x9F",
                         "\xE5\x86\x99",
                         "z",
                         "",
                         "abc\xE5\x86\x99",
                         "ABC\xC3\xBF",
                         "\xF0\x9F\x93\xB7",
                         "\xEF\xBD\x81"};
  for (const char* left : names) {
    for (const char* right : names) {
      const QString l = QString::fromUtf8(left), r = QString::fromUtf8(right);
      const int expected = CompareNames(l, r);
      EXPECT_EQ(CompareEntries(*entry(l, 0), *entry(r, 0), colName), expected) << left << " / " << right;
      EXPECT_EQ(CompareNames(QUtf8StringView(left), r), expected) << left << " / " << right;
      EXPECT_EQ(CompareNames(l, QUtf8StringView(right)), expected) << left << " / " << right;
      EXPECT_EQ(expected, -CompareNames(r, l)) << left << " / " << right;
    }
  }
  EXPECT_LT(CompareNames(u"\u00e4", u"\u5199"), 0) << "a Latin-1 letter against a UTF-16 one, by code";
  EXPECT_EQ(ExtractExt(entry(QString::fromUtf8("\xE5\x86\x99.JPG"), 0)->NameView()), QStringLiteral(".JPG"));
  EXPECT_EQ(ExtractExt(entry(QStringLiteral("caf\u00e9.t\u00e9"), 0)->NameView()), QStringLiteral(".t\u00e9"));
  EXPECT_EQ(ExtractExt(QUtf8StringView("\xE5\x86\x99")), QString::fromUtf8("\xE5\x86\x99"));

  auto small = entry("a", 1024);
  auto big = entry("b", 3LL * 1024 * 1024 * 1024);
  EXPECT_LT(CompareEntries(*small, *big, colSize), 0);
  auto old = entry("a", 0, false, EncodeDateTimeValue(QDate(1926, 1, 1)));
  auto newer = entry("b", 0, false, EncodeDateTimeValue(QDate(1980, 1, 1)));
  EXPECT_LT(CompareEntries(*old, *newer, colCreate), 0);
  auto folder = entry("f", 0, true);
  EXPECT_EQ(CompareEntries(*folder, *small, colType), 1000);
  EXPECT_EQ(CompareEntries(*small, *folder, colType), -1000);
  EXPECT_EQ(CompareEntries(*folder, *folder, colType), 0);
  EXPECT_EQ(CompareEntries(*small, *big, -1), 0);
}

// One table of type names serves a whole list: as it grows key by key, every
// comparison and cell gives what the names asked anew give (it once handed
// out references into the table, which its next insertion moved).
TEST(EntryPresentation, TypeNamesKeptForAListAnswerAsAskedAnew) {
  QStringList keys = {".pdf", ".PNG", ".txt", ".html", ".zip", ".mp3", ".jpg", ".Doc", ".xml", ".svg"};
  for (int i = 0; i < 190; ++i) keys << QStringLiteral(".made-up-%1").arg(i);
  std::vector<std::unique_ptr<TDirectoryList>> entries;
  QStringList expected;
  for (const QString& key : keys) {
    entries.push_back(entry(QStringLiteral("file") + key, 0));
    expected << ShellTypeName(key);
  }
  TTypeNames types;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    for (qsizetype j = 0; j <= i; ++j)
      ASSERT_EQ(CompareEntries(*entries[size_t(i)], *entries[size_t(j)], colType, types),
                CompareNames(expected[i], expected[j]))
          << keys[i].toStdString() << " / " << keys[j].toStdString();
    EXPECT_EQ(FilesCellText(*entries[size_t(i)], colType, types), expected[i]) << keys[i].toStdString();
  }
  EXPECT_FALSE(expected[0].isEmpty()) << "the MIME database describes .pdf";
}
