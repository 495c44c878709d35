#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <stdexcept>

#include "tests/support/TestSupport.h"
#include "tests/tools/ReportFileReading.h"
#include "tools/TDirectoryEntries.h"
#include "tools/TReportGenerator.h"

namespace {

QString localText(const QDateTime& aMoment) { return aMoment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void setTimes(const QString& aPath, std::time_t aModified, std::time_t aAccessed) {
  const timespec times[2] = {{aAccessed, 0}, {aModified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(aPath).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
      << aPath.toStdString();
}

// A small tree:
//   a.txt (5 bytes), docs/ { b.bin (1000), deep/ { c (20), "Photo ü.jpg" (7) } }, empty/, link -> docs
class TDirectoryWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QDir root(fDir.Root());
    ASSERT_TRUE(root.mkpath(QStringLiteral("docs/deep")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("empty")));
    WriteAll(Path("a.txt"), QByteArray(5, 'a'));
    WriteAll(Path("docs/b.bin"), QByteArray(1000, 'b'));
    WriteAll(Path("docs/deep/c"), QByteArray(20, 'c'));
    WriteAll(Path(QString::fromUtf8("docs/deep/Photo \xC3\xBC.jpg")), QByteArray(7, 'p'));
    ASSERT_TRUE(QFile::link(QStringLiteral("docs"), Path("link")));
    ASSERT_EQ(chmod(QFile::encodeName(Path("a.txt")).constData(), 0640), 0);
    ASSERT_EQ(chmod(QFile::encodeName(Path("docs")).constData(), 0750), 0);
  }

  QString Path(const QString& aRelative) const { return fDir.Path(aRelative); }

  // Walks the tree; rows by name (names are unique in this tree).
  QHash<QString, TReportRow> Walk(const QStringList& aExcluded = {}) {
    TDirectoryEntries walk(fDir.Root(), aExcluded);
    QHash<QString, TReportRow> rows;
    walk.Generate([&](TReportRow& aRow) {
      EXPECT_FALSE(rows.contains(aRow.name)) << aRow.name.toStdString();
      rows.insert(aRow.name, aRow);
    });
    fSkipped = walk.Skipped();
    return rows;
  }

  TTestDir fDir;
  qint64 fSkipped = -1;
};

}  // namespace

TEST_F(TDirectoryWalk, NamesParentsSizesAndContentSizes) {
  const QString photo = QString::fromUtf8("Photo \xC3\xBC.jpg");
  const QHash<QString, TReportRow> rows = Walk();
  ASSERT_EQ(rows.size(), 8);
  EXPECT_EQ(fSkipped, 0);

  struct TExpected {
    QString name;
    QString parent;  // empty: top level
    bool isFolder;
    qint64 size;
    std::optional<qint64> contents;
  };
  const TExpected expected[] = {
      {"a.txt", "", false, 5, std::nullopt},
      {"docs", "", true, 0, 1027},
      {"b.bin", "docs", false, 1000, std::nullopt},
      {"deep", "docs", true, 0, 27},
      {"c", "deep", false, 20, std::nullopt},
      {photo, "deep", false, 7, std::nullopt},
      {"empty", "", true, 0, 0},
      {"link", "", false, 4, std::nullopt},  // the link itself: its target "docs" has 4 bytes
  };
  QSet<qint64> ids;
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.name.toStdString());
    ASSERT_TRUE(rows.contains(e.name));
    const TReportRow& r = rows[e.name];
    EXPECT_EQ(r.parent, e.parent.isEmpty() ? -1 : rows[e.parent].id);
    EXPECT_EQ(r.isFolder, e.isFolder);
    EXPECT_EQ(r.size, e.size);
    EXPECT_EQ(r.childrenSize, e.contents);
    EXPECT_FALSE(r.isDeleted);
    EXPECT_EQ(r.flags, 0);
    EXPECT_GE(r.id, 1);
    EXPECT_LE(r.id, 8);
    if (r.parent != -1) {
      EXPECT_LT(r.parent, r.id);
    }
    ids.insert(r.id);
  }
  EXPECT_EQ(ids.size(), 8) << "IDs are unique";
}

TEST_F(TDirectoryWalk, TimesAreLocalTextsOfTheFileTimes) {
  struct TCase {
    const char* name;
    const char* path;
    std::time_t modified, accessed;
  };
  const TCase cases[] = {{"a.txt", "a.txt", 1431426030, 1500000000},
                         {"deep", "docs/deep", 1465986030, 1500000007},
                         {"link", "link", 1200000000, 1300000000}};
  QHash<QString, QString> born;
  for (const TCase& c : cases) {
    setTimes(Path(c.path), c.modified, c.accessed);
    // Read before the walk: listing a folder may touch its access time. Not
    // for the link: Qt would read it, and reading touches its access time.
    if (QString(c.name) == "link") continue;
    const QFileInfo info(Path(c.path));
    born[c.name] = localText(info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime());
  }
  const QHash<QString, TReportRow> rows = Walk();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TReportRow& r = rows[c.name];
    EXPECT_EQ(r.updated, localText(QDateTime::fromSecsSinceEpoch(c.modified)));
    EXPECT_EQ(r.accessed, localText(QDateTime::fromSecsSinceEpoch(c.accessed)));
    if (born.contains(c.name)) {
      EXPECT_EQ(r.created, born[c.name]);
    }
  }
  for (const TReportRow& r : rows) {
    EXPECT_EQ(r.created.size(), 19) << r.name.toStdString();
    EXPECT_TRUE(QDateTime::fromString(r.created, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
  }
}

TEST_F(TDirectoryWalk, AttributesArePermissionBits) {
  const QHash<QString, TReportRow> rows = Walk();
  EXPECT_EQ(rows["a.txt"].attr, 0640);
  EXPECT_EQ(rows["docs"].attr, 0750);
}

TEST_F(TDirectoryWalk, ExcludedFilesAreLeftOut) {
  const QHash<QString, TReportRow> rows = Walk({Path("docs/b.bin")});
  EXPECT_FALSE(rows.contains("b.bin"));
  EXPECT_EQ(rows.size(), 7);
  EXPECT_EQ(rows["docs"].childrenSize, 27) << "an excluded file counts toward no size";
}

TEST_F(TDirectoryWalk, UnreadableFoldersAreSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  ASSERT_EQ(chmod(QFile::encodeName(Path("docs/deep")).constData(), 0), 0);
  const QHash<QString, TReportRow> rows = Walk();
  ASSERT_EQ(chmod(QFile::encodeName(Path("docs/deep")).constData(), 0755), 0);  // lets the temporary folder go
  EXPECT_EQ(fSkipped, 1);
  EXPECT_FALSE(rows.contains("deep"));
  EXPECT_FALSE(rows.contains("c"));
  EXPECT_EQ(rows["docs"].childrenSize, 1000);
}

TEST_F(TDirectoryWalk, SameTreeGivesTheSameRows) {
  std::vector<TReportRow> first, second;
  // The first walk may itself move a new folder's access time (relatime
  // updates it once after a change): that one field may differ.
  const auto keep = [](std::vector<TReportRow>& aRows) {
    return [&aRows](TReportRow& aRow) {
      aRows.push_back(aRow);
      aRows.back().accessed.clear();
    };
  };
  TDirectoryEntries(fDir.Root()).Generate(keep(first));
  TDirectoryEntries(fDir.Root()).Generate(keep(second));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

TEST_F(TDirectoryWalk, ReportFromAFolderHoldsTheTreeAndItsSource) {
  const QString out = Path("empty/r.orcarep");  // inside the tree: must not list itself
  TReportGeneratorOptions o;
  o.source = TReportGeneratorOptions::TSource::Directory;
  o.directory = fDir.Root();
  o.excludedFiles = {out};
  o.deletedShare = 0.5;
  o.seed = 11;
  TReportWriter writer(out);
  const TReportStats stats = TReportGenerator(o).Write(writer);
  writer.Finish();
  const std::vector<TReportRow> rows = ReadRows(out);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(stats.entries, 8);
  EXPECT_EQ(stats.folders, 3);
  EXPECT_EQ(stats.files, 5);
  EXPECT_EQ(stats.bytes, 5 + 1000 + 20 + 7 + 4);
  qint64 deleted = 0;
  for (const TReportRow& r : rows) deleted += r.isDeleted;
  EXPECT_EQ(stats.deleted, deleted);
  EXPECT_EQ(ReadInformation(out).value("source").toString(), QDir(fDir.Root()).absolutePath());
}

TEST(TDirectoryEntries, RootThatIsNoReadableFolderIsAnError) {
  TTestDir dir;
  WriteAll(dir.Path("file"), QByteArray("x"));
  for (const QString& root : {dir.Path("missing"), dir.Path("file"), QString()}) {
    TDirectoryEntries walk(root);
    EXPECT_THROW(walk.Generate([](TReportRow&) {}), std::runtime_error) << root.toStdString();
  }
}
