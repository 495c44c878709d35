#include <gtest/gtest.h>

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <ostream>
#include <stdexcept>

#include "tests/support/TestSupport.h"
#include "tests/tools/ReportFileReading.h"
#include "tools/TReportGenerator.h"
#include "tools/TSyntheticEntries.h"

namespace {

TReportGeneratorOptions synthetic(qint64 aEntries, qint64 aBigFolder = 0, double aDeletedShare = 0.0,
                                  quint64 aSeed = 1) {
  TReportGeneratorOptions o;
  o.entries = aEntries;
  o.bigFolderFiles = aBigFolder;
  o.deletedShare = aDeletedShare;
  o.seed = aSeed;
  return o;
}

std::vector<TReportRow> generate(const TReportGeneratorOptions& aOptions) {
  std::vector<TReportRow> rows;
  TReportGenerator(aOptions).Generate([&rows](TReportRow& aRow) { rows.push_back(aRow); });
  return rows;
}

bool isDateText(const QString& aText) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  if (!form.match(aText).hasMatch()) return false;
  const QDate date = QDate::fromString(aText.left(10), QStringLiteral("yyyy-MM-dd"));
  const QTime time = QTime::fromString(aText.mid(11), QStringLiteral("HH:mm:ss"));
  return date.isValid() && time.isValid();
}

}  // namespace

// The rules every report must keep, for several sizes with and without a big folder.
struct TShapeCase {
  qint64 entries;
  qint64 bigFolder;
};

void PrintTo(const TShapeCase& aCase, std::ostream* aOut) {
  *aOut << aCase.entries << " entries, big folder of " << aCase.bigFolder;
}

class TSyntheticShape : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(TSyntheticShape, WrittenReportIsAWellFormedTree) {
  const TShapeCase c = GetParam();
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  const TReportStats stats = TReportGenerator(synthetic(c.entries, c.bigFolder)).WriteReport(path);
  const std::vector<TReportRow> rows = ReadRows(path);

  ASSERT_EQ(qint64(rows.size()), c.entries);
  EXPECT_EQ(stats.entries, c.entries);
  QHash<qint64, const TReportRow*> byId;
  for (const TReportRow& r : rows) EXPECT_FALSE(byId.contains(r.id)) << "ID " << r.id << " twice";
  for (const TReportRow& r : rows) byId.insert(r.id, &r);

  QHash<qint64, qint64> fileBytesBelow;  // folder ID -> sum of file sizes below it
  QHash<qint64, QSet<QString>> namesIn;
  qint64 folders = 0, bytes = 0;
  for (const TReportRow& r : rows) {
    if (r.parent != -1) {
      ASSERT_TRUE(byId.contains(r.parent)) << "row " << r.id << " has the unknown parent " << r.parent;
      EXPECT_TRUE(byId[r.parent]->isFolder) << "row " << r.id << " lies in a file";
      EXPECT_LT(r.parent, r.id) << "a folder comes before its contents";
    }
    EXPECT_FALSE(r.name.isEmpty());
    EXPECT_FALSE(r.name.contains(QLatin1Char('/')) || r.name.contains(QLatin1Char('\\'))) << r.name.toStdString();
    namesIn[r.parent].insert(r.name.toCaseFolded());
    EXPECT_EQ(r.flags, 0);
    EXPECT_TRUE(isDateText(r.created) && isDateText(r.updated) && isDateText(r.accessed)) << r.id;
    EXPECT_LE(r.created, r.updated);
    EXPECT_LE(r.updated, r.accessed);
    if (r.isFolder) {
      ++folders;
      EXPECT_EQ(r.size, 0);
      EXPECT_TRUE(r.childrenSize.has_value());
    } else {
      EXPECT_GE(r.size, 0);
      EXPECT_FALSE(r.childrenSize.has_value());
      bytes += r.size;
      for (qint64 p = r.parent; p != -1; p = byId[p]->parent) fileBytesBelow[p] += r.size;
    }
  }
  for (const TReportRow& r : rows)
    if (r.isFolder) {
      EXPECT_EQ(r.childrenSize.value_or(-1), fileBytesBelow.value(r.id)) << "folder " << r.id;
    }
  EXPECT_EQ(stats.folders, folders);
  EXPECT_EQ(stats.files, c.entries - folders);
  EXPECT_EQ(stats.bytes, bytes);

  // Names unique within each folder, ignoring case.
  QHash<qint64, qint64> childCount;
  for (const TReportRow& r : rows) ++childCount[r.parent];
  for (auto it = namesIn.cbegin(); it != namesIn.cend(); ++it)
    EXPECT_EQ(it.value().size(), childCount.value(it.key())) << "repeated names in folder " << it.key();

  if (c.bigFolder > 0) {
    ASSERT_FALSE(rows.empty());
    const TReportRow& big = rows.front();
    EXPECT_EQ(big.name, TSyntheticEntries::BigFolderName());
    EXPECT_EQ(big.parent, -1);
    EXPECT_TRUE(big.isFolder);
    qint64 bigFiles = 0, bigOthers = 0;
    for (const TReportRow& r : rows)
      if (r.parent == big.id) (r.isFolder ? bigOthers : bigFiles) += 1;
    EXPECT_EQ(bigFiles, c.bigFolder);
    EXPECT_EQ(bigOthers, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TSyntheticShape,
                         ::testing::Values(TShapeCase{0, 0}, TShapeCase{1, 0}, TShapeCase{2, 0}, TShapeCase{15, 0},
                                           TShapeCase{3000, 0}, TShapeCase{2, 1}, TShapeCase{500, 499},
                                           TShapeCase{4000, 1500}));

TEST(TSyntheticEntries, HierarchyVariesInDepthAndWidth) {
  const std::vector<TReportRow> rows = generate(synthetic(20000));
  QHash<qint64, int> depth;
  QHash<qint64, int> subfolders;
  int topLevel = 0, deepest = 0, widest = 0, leafFolders = 0;
  for (const TReportRow& r : rows) {
    depth[r.id] = r.parent == -1 ? 1 : depth[r.parent] + 1;  // parents come first
    if (!r.isFolder) continue;
    deepest = std::max(deepest, depth[r.id]);
    if (r.parent == -1) ++topLevel;
    widest = std::max(widest, ++subfolders[r.parent]);
  }
  for (const TReportRow& r : rows)
    if (r.isFolder && !subfolders.contains(r.id)) ++leafFolders;
  EXPECT_GE(topLevel, 3);
  EXPECT_LE(topLevel, 10);
  EXPECT_GE(deepest, 6);
  EXPECT_LE(deepest, 12);
  EXPECT_GE(widest, 20) << "some folder has many subfolders";
  EXPECT_GT(leafFolders, 100) << "many folders have none";
}

TEST(TSyntheticEntries, NamesHaveTheVarietyTheSearchesNeed) {
  const std::vector<TReportRow> rows = generate(synthetic(20000));
  qint64 files = 0, photo = 0, noExtension = 0, severalDots = 0, spaces = 0, nonAscii = 0;
  QSet<QString> extensions;
  for (const TReportRow& r : rows) {
    if (r.isFolder) continue;
    ++files;
    const QString& n = r.name;
    if (n.contains(QLatin1String("photo"), Qt::CaseInsensitive)) ++photo;
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
      ++noExtension;
    else
      extensions.insert(n.mid(dot + 1).toLower());
    if (n.count(QLatin1Char('.')) >= 2) ++severalDots;
    if (n.contains(QLatin1Char(' '))) ++spaces;
    for (QChar ch : n)
      if (ch.unicode() > 127) {
        ++nonAscii;
        break;
      }
  }
  EXPECT_GT(photo, files / 100) << "a search for *photo* finds a share";
  EXPECT_LT(photo, files / 2);
  for (const char* ext : {"jpg", "docx", "txt", "pdf", "mp3", "zip"}) EXPECT_TRUE(extensions.contains(ext)) << ext;
  EXPECT_GT(noExtension, 0);
  EXPECT_GT(severalDots, 0);
  EXPECT_GT(spaces, 0);
  EXPECT_GT(nonAscii, 0);
}

TEST(TSyntheticEntries, DatesSpreadOverYears) {
  QSet<QString> years;
  for (const TReportRow& r : generate(synthetic(5000))) years.insert(r.created.left(4));
  EXPECT_GE(years.size(), 15);
}

TEST(TSyntheticEntries, SameSeedGivesTheSameRowsAndAnotherSeedOthers) {
  const std::vector<TReportRow> first = generate(synthetic(3000, 200, 0.2, 7));
  const std::vector<TReportRow> again = generate(synthetic(3000, 200, 0.2, 7));
  const std::vector<TReportRow> other = generate(synthetic(3000, 200, 0.2, 8));
  ASSERT_EQ(first.size(), 3000u);
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first == other);

  TTestDir dir;
  TReportGenerator(synthetic(3000, 200, 0.2, 7)).WriteReport(dir.Path("a"));
  EXPECT_TRUE(ReadRows(dir.Path("a")) == first) << "the database holds exactly the generated rows";
}

class TDeletedShare : public ::testing::TestWithParam<double> {};

TEST_P(TDeletedShare, RoughlyTheAskedShareIsDeleted) {
  const double share = GetParam();
  const qint64 n = 20000;
  qint64 deleted = 0, deletedFolders = 0;
  for (const TReportRow& r : generate(synthetic(n, 0, share, 3))) {
    deleted += r.isDeleted;
    deletedFolders += r.isDeleted && r.isFolder;
  }
  EXPECT_NEAR(double(deleted) / double(n), share, 0.02);
  if (share == 0.0) {
    EXPECT_EQ(deleted, 0);
  }
  if (share == 1.0) {
    EXPECT_EQ(deleted, n);
  }
  if (share > 0.0) {
    EXPECT_GT(deletedFolders, 0) << "folders can be deleted too";
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, TDeletedShare, ::testing::Values(0.0, 0.05, 0.3, 1.0));

TEST(TSyntheticEntries, InformationItems) {
  struct TCase {
    std::optional<QString> version;
    QVariant expected;  // invalid: no item
  };
  const TCase cases[] = {{QStringLiteral("1"), QVariant(qint64(1))},
                         {QStringLiteral("2"), QVariant(qint64(2))},
                         {QStringLiteral("one"), QVariant(QStringLiteral("one"))},
                         {std::nullopt, QVariant()}};
  for (const TCase& c : cases) {
    TTestDir dir;
    TReportGeneratorOptions o = synthetic(10);
    o.version = c.version;
    o.created = QStringLiteral("2020-01-02 03:04:05");
    TReportGenerator(o).WriteReport(dir.Path("r"));
    const QMap<QString, QVariant> info = ReadInformation(dir.Path("r"));
    EXPECT_EQ(info.value(QStringLiteral("version")), c.expected) << c.version.value_or("(none)").toStdString();
    EXPECT_EQ(info.contains(QStringLiteral("version")), c.version.has_value());
    EXPECT_EQ(info.value(QStringLiteral("created")), QVariant(QStringLiteral("2020-01-02 03:04:05")));
    EXPECT_EQ(info.value(QStringLiteral("entries")), QVariant(qint64(10)));
    EXPECT_TRUE(info.value(QStringLiteral("tool")).toString().startsWith("kestrel-make-report"));
    EXPECT_TRUE(info.value(QStringLiteral("source")).toString().contains("seed 1"));
  }
}

TEST(TSyntheticEntries, RefusesCountsThatMakeNoReport) {
  struct TCase {
    qint64 entries, bigFolder;
  };
  for (const TCase& c : {TCase{-1, 0}, TCase{10, -1}, TCase{10, 10}, TCase{0, 1}}) {
    EXPECT_THROW(TSyntheticEntries(c.entries, c.bigFolder, 1), std::invalid_argument)
        << c.entries << " " << c.bigFolder;
    EXPECT_THROW(TReportGenerator{synthetic(c.entries, c.bigFolder)}, std::invalid_argument);
  }
  EXPECT_THROW(TReportGenerator{synthetic(10, 0, 1.5)}, std::invalid_argument);
  EXPECT_THROW(TReportGenerator{synthetic(10, 0, -0.1)}, std::invalid_argument);
}
