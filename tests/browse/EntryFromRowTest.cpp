#include <gtest/gtest.h>

#include <memory>

#include "browse/BrowseSql.h"
#include "browse/DateTimeValue.h"
#include "browse/TDirectoryList.h"
#include "browse/TSubfolderProbe.h"
#include "marks/CommentStore.h"
#include "marks/TCommentReader.h"
#include "tests/marks/MarksTestDb.h"
#include "tools/TReportWriter.h"

namespace {

// The folder-children query, whose columns are EntryFromRow's row.
constexpr const char* kChildrenQuery =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_CHILDREN_SIZE FROM struct_drive_table      WHERE (id_parent = :pid) ORDER BY IS_FOLDER DESC, upper(F_NAME)";

// Rows no well-formed report has: written with plain SQL, NULLs and odd values included.
void WriteOddReport(const QString& aPath) {
  TReportWriter writer(aPath);
  writer.AddInformation(QStringLiteral("version"), QStringLiteral("1"));
  TReportRow folder = Folder(10, -1, QStringLiteral("Docs"));
  folder.size = 4096;
  folder.attr = 16;
  folder.childrenSize = 123456;
  writer.AddEntry(folder);
  writer.DB().Exec(
      "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, "
      "F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE) VALUES "
      "(11, -1, 1, 0, 'no total', 512, 0, '2015-05-12 10:20:30', '12.05.2015 10:20:30', '2015-05-12', 0, NULL),"
      "(12, -1, 1, 1, 'zero total', 512, 0, '', 'garbage', NULL, 0, 0),"
      "(13, -1, 0, 0, 'file with total', 700, 0, NULL, NULL, NULL, 0, 999),"
      "(14, -1, 2, 2, 'folder two', 1, 0, NULL, NULL, NULL, 0, 5),"
      "(15, -1, -1, NULL, 'folder minus one', 1, 0, NULL, NULL, NULL, 0, 5),"
      "(16, -1, NULL, -1, 'folder null', 1, 0, NULL, NULL, NULL, 0, 5),"
      "(17, -1, 4294967297, 4294967297, 'low bits one', 1, 4294967312, NULL, NULL, NULL, 0, NULL),"
      "(18, NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
      "(19, -1, 0, 1, 'F\xC3\xBC' || char(10) || '''x', 9223372036854775807, 4294967295, NULL, NULL, NULL, 0, NULL),"
      "(20, -1, '1', '1', 'text flags', '42', '-3', NULL, NULL, NULL, 0, NULL);");
  writer.Finish();
}

struct TExpectedEntry {
  qint64 id;
  qint64 parent;
  bool isFolder, isDeleted;
  QString name;
  qint64 size;
  qint32 attr;
  double create, update, access;
};

TEST(EntryFromRow, ReadsTheColumnsAsPart21Says) {
  TTestDir dir;
  const QString path = dir.Path("odd.orcarep");
  WriteOddReport(path);
  TSQLiteConnection db(path);
  const double stamp = EncodeDateTimeValue(QDate(2015, 5, 12), QTime(10, 20, 30));
  const double day = EncodeDateTimeValue(QDate(2015, 5, 12));
  const double d1980 = DefaultDateTimeValue;
  const TExpectedEntry cases[] = {
      {10, -1, true, false, "Docs", 123456, 16, stamp, stamp, stamp},          // folder size rule
      {11, -1, true, false, "no total", 512, 0, stamp, stamp, day},            // NULL total keeps F_SIZE
      {12, -1, true, true, "zero total", 0, 0, d1980, d1980, d1980},           // a total of 0 is the size
      {13, -1, false, false, "file with total", 700, 0, d1980, d1980, d1980},  // files keep F_SIZE
      {14, -1, false, false, "folder two", 1, 0, d1980, d1980, d1980},         // IS_FOLDER 2 is a file
      {15, -1, false, false, "folder minus one", 1, 0, d1980, d1980, d1980},   // -1 and NULL are false
      {16, -1, false, false, "folder null", 1, 0, d1980, d1980, d1980},
      {17, -1, true, true, "low bits one", 1, 16, d1980, d1980, d1980},  // only the low 32 bits count
      {18, 0, false, false, "", 0, 0, d1980, d1980, d1980},              // NULLs read as 0 / empty
      {19, -1, false, true, QString::fromUtf8("F\xC3\xBC\n'x"), 9223372036854775807LL, -1, d1980, d1980, d1980},
      {20, -1, true, true, "text flags", 42, -3, d1980, d1980, d1980},  // numeric texts convert
  };
  TSQLiteStatement row = db.Prepare(
      "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
      "F_CHILDREN_SIZE FROM struct_drive_table WHERE ID_FILE = ?;");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    row.Reset();
    row.BindInt64(1, c.id);
    ASSERT_TRUE(row.Step());
    const auto e = EntryFromRow(row);
    EXPECT_EQ(e->id, c.id);
    EXPECT_EQ(e->id_parent, c.parent);
    EXPECT_EQ(e->isFolder, c.isFolder);
    EXPECT_EQ(e->isDeleted, c.isDeleted);
    EXPECT_EQ(e->Name(), c.name);
    EXPECT_EQ(e->size, c.size);
    EXPECT_EQ(e->f_attr, c.attr);
    EXPECT_NEAR(e->f_create, c.create, 1e-9);
    EXPECT_NEAR(e->f_update, c.update, 1e-9);
    EXPECT_NEAR(e->f_access, c.access, 1e-9);
    EXPECT_EQ(e->f_im_ind, -1);
    EXPECT_FALSE(e->HasCommentKnown()) << "no comment reader given";
    EXPECT_EQ(e->ChildrenIfAny(), nullptr);
  }
}

TEST(EntryFromRow, ServesThePart22ChildrenQuery) {
  TMarksTestDb db(StandardDrive());
  TSQLiteStatement children = db.DB().Prepare(kChildrenQuery);
  children.BindInt64(1, 1);
  auto folder = TDirectoryList::Make(QStringLiteral("A"), 1, -1, 0, true, false, 0, 0.0, 0.0, 0.0);
  while (children.Step()) folder->AdoptChild(EntryFromRow(children));
  const TDirectoryChildren& list = folder->GetChildren();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Name(), QStringLiteral("A3"));  // folders first
  EXPECT_TRUE(list[0]->isFolder);
  EXPECT_EQ(list[1]->Name(), QStringLiteral("a1.txt"));
  EXPECT_EQ(list[2]->Name(), QStringLiteral("a2.txt"));
  for (const auto& child : list) EXPECT_EQ(child->id_parent, 1);
}

// The comment flag: read at once with a reader, or on
// demand, once, then cached; a loader may set it.
TEST(EntryFromRow, CommentFlagIsReadOnceAndCached) {
  TMarksTestDb db(StandardDrive());
  SaveComment(db.Session(), QStringLiteral("look here"), 11);
  SaveComment(db.Session(), QStringLiteral("   "), 12);
  TSQLiteStatement children = db.DB().Prepare(kChildrenQuery);
  children.BindInt64(1, 1);
  TCommentReader reader(db.DB());
  std::map<qint64, std::unique_ptr<TDirectoryList>> entries;
  while (children.Step()) {
    auto e = EntryFromRow(children, &reader);
    entries[e->id] = std::move(e);
  }
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& [id, e] : entries) EXPECT_TRUE(e->HasCommentKnown()) << id;
  EXPECT_TRUE(entries[11]->HasCommentCached());
  EXPECT_FALSE(entries[12]->HasCommentCached()) << "blanks only";
  EXPECT_FALSE(entries[13]->HasCommentCached());

  // Without a reader the flag is unknown until asked; then it is read once.
  children.Reset();
  children.BindInt64(1, 13);
  ASSERT_TRUE(children.Step());  // 131 (x), a file without a comment
  auto lazy = EntryFromRow(children);
  EXPECT_FALSE(lazy->HasCommentKnown());
  SaveComment(db.Session(), QStringLiteral("now there is one"), lazy->id);
  EXPECT_TRUE(lazy->GetHasComment(db.DB()));
  SaveComment(db.Session(), QString(), lazy->id);
  EXPECT_TRUE(lazy->GetHasComment(db.DB())) << "cached: the store is asked once";
  EXPECT_TRUE(lazy->GetHasComment(reader));
  lazy->SetHasComment(false);  // the comment box's exit handler sets it
  EXPECT_FALSE(lazy->GetHasComment(db.DB()));
}

TEST(EntryFromRow, ACommentReadErrorReachesTheLoader) {
  TMarksTestDb db(StandardDrive());
  TCommentReader reader(db.DB());
  TSQLiteStatement children = db.DB().Prepare(kChildrenQuery);
  children.BindInt64(1, 1);
  ASSERT_TRUE(children.Step());
  auto spare = TDirectoryList::Make(QStringLiteral("x"), 5, 1, 0, false, false, 0, 0.0, 0.0, 0.0);
  children.Reset();
  db.DB().Exec("DROP TABLE check_and_comment_map;");
  children.BindInt64(1, 1);
  ASSERT_TRUE(children.Step());
  EXPECT_THROW(EntryFromRow(children, &reader), ESQLiteError);
  EXPECT_THROW(spare->GetHasComment(db.DB()), ESQLiteError);
  EXPECT_FALSE(spare->HasCommentKnown()) << "an error leaves the flag unknown";
}

TEST(SubfolderProbe, FindsASubfolderAmongFilesAndIsReused) {
  TTestDir dir;
  const QString path = dir.Path("probe.orcarep");
  {
    TReportWriter writer(path);
    writer.AddEntry(Folder(1, -1, QStringLiteral("mixed")));
    for (int i = 0; i < 200; ++i) writer.AddEntry(File(1000 + i, 1, QStringLiteral("f%1").arg(i)));
    writer.AddEntry(Folder(2, 1, QStringLiteral("the one subfolder")));
    writer.AddEntry(Folder(3, -1, QStringLiteral("files only")));
    for (int i = 0; i < 50; ++i) writer.AddEntry(File(3000 + i, 3, QStringLiteral("g%1").arg(i)));
    writer.AddEntry(Folder(4, -1, QStringLiteral("empty")));
    writer.DB().Exec(
        "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, F_NAME) "
        "VALUES (50, 5, 2, 'two is no folder');");
    writer.Finish();
  }
  TSQLiteConnection db(path);
  db.Exec(ReportSchema::CreatePIDAndIsFoldInd);
  EXPECT_STREQ(BrowseSql::SubfolderProbe,
               "SELECT rowid FROM struct_drive_table WHERE ((id_parent = :pid ) and (is_folder = 1) )");
  TSubfolderProbe probe(db);
  const struct {
    qint64 folder;
    bool expected;
  } cases[] = {{1, true}, {3, false}, {4, false}, {5, false}, {-1, true}, {2, false}, {999, false}};
  for (int round = 0; round < 3; ++round)
    for (const auto& c : cases) EXPECT_EQ(probe.HasSubfolders(c.folder), c.expected) << c.folder;
}
}  // namespace
