#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/MarksSql.h"
#include "marks/TCommentReader.h"
#include "tests/marks/MarksTestDb.h"

namespace {

TEST(CommentStoreTexts, AreQuotedExactly) {
  EXPECT_STREQ(MarksSql::CommentRead, "SELECT comment FROM check_and_comment_map WHERE (fileId = %d );");
  EXPECT_STREQ(MarksSql::CommentRowProbe, "SELECT fileID FROM check_and_comment_map WHERE (fileID = %d);");
  EXPECT_STREQ(MarksSql::CommentWrite, "UPDATE check_and_comment_map SET comment = ? WHERE (fileID = ?);");
}

void PutComment(TMarksTestDb& aDb, qint64 aId, const char* aSqlValue) {
  aDb.DB().Exec(QByteArray("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent, comment) "
                           "VALUES (") +
                QByteArray::number(aId) + ", 0, 0, 1, " + aSqlValue + ");");
}

// ReadComment: the text of the row, and whether its trimmed text is not empty.
TEST(ReadComment, AnswersByTheTrimmedText) {
  TMarksTestDb db(StandardDrive());
  PutComment(db, 11, "'a note'");
  PutComment(db, 12, "NULL");
  PutComment(db, 13, "' \t' || char(13, 10, 1, 31) || ' '");
  PutComment(db, 131, "char(160)");  // no-break space is not trimmed
  PutComment(db, 1321, "''");
  PutComment(db, 2, "'  two lines' || char(13, 10) || 'here  '");
  const struct {
    qint64 id;
    bool result;
    QString text;
  } cases[] = {
      {11, true, QStringLiteral("a note")},
      {12, false, QString()},
      {13, false, QStringLiteral(" \t\r\n\x01\x1f ")},
      {131, true, QString(QChar(0xA0))},
      {1321, false, QString()},
      {2, true, QStringLiteral("  two lines\r\nhere  ")},
      {3, false, QStringLiteral("unchanged")},  // no row: the text is left as it was
  };
  TCommentReader reader(db.DB());
  for (const auto& c : cases) {
    QString text = QStringLiteral("unchanged");
    EXPECT_EQ(ReadComment(db.DB(), text, c.id), c.result) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
    QString viaReader = QStringLiteral("unchanged");
    EXPECT_EQ(reader.Read(viaReader, c.id), c.result) << c.id;
    EXPECT_EQ(viaReader, c.text) << c.id;
    EXPECT_EQ(reader.HasComment(c.id), c.result) << c.id;
  }
}

TEST(ReadComment, CommentHasTextTrimsBlanksAndControlCharacters) {
  EXPECT_FALSE(CommentHasText(QString()));
  EXPECT_FALSE(CommentHasText(QStringLiteral("   ")));
  EXPECT_FALSE(CommentHasText(QStringLiteral("\r\n\t\x01 ")));
  EXPECT_TRUE(CommentHasText(QStringLiteral(" x ")));
  EXPECT_TRUE(CommentHasText(QString(QChar(0x2003))));  // em space counts as text: only codes up to U+0020 are trimmed
}

TEST(SaveComment, CreatesTheRowInItsInheritedStateFirst) {
  const struct {
    const char* what;
    std::vector<std::array<qint64, 4>> rows;
    qint64 id;
    std::map<qint64, TMarkRow> after;
  } cases[] = {
      // The folders between the item and the row it inherits from get rows in the tick they show, so
      // that a later tick on an ancestor reaches the commented item through rows.
      {"no ancestor ticked: unchecked rows up to the top, no tick changes",
       {},
       131,
       {{131, {0, 0, 13}}, {13, {0, 0, 1}}, {1, {0, 0, -1}}}},
      {"ancestor ticked as a whole: checked rows up to it, and no tick changes",
       {{1, 1, 1, -1}},
       131,
       {{131, {1, 1, 13}}, {13, {1, 1, 1}}, {1, {1, 1, -1}}}},
      {"an item with a row keeps its row as it is", {{11, 2, 1, 1}}, 11, {{11, {2, 1, 1}}}},
      {"an item outside the drive table", {}, 999, {{999, {0, 0, -1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksTestDb db(StandardDrive());
    for (const auto& r : c.rows) db.Put(r[0], r[1], r[2], r[3]);
    SaveComment(db.Session(), QStringLiteral("note"), c.id);
    EXPECT_EQ(db.Rows(), c.after);
    QString text;
    EXPECT_TRUE(ReadComment(db.DB(), text, c.id));
    EXPECT_EQ(text, QStringLiteral("note"));
  }
}

TEST(SaveComment, CommentingAnItemLeavesWhatItsSiblingsShow) {
  // Recomputing the ancestors here would make 13 mixed with nothing ticked as
  // a whole, and 132 (never touched) would silently lose its inherited tick.
  TMarksTestDb db(StandardDrive());
  db.Put(1, 1, 1, -1);
  SaveComment(db.Session(), QStringLiteral("note"), 131);
  TCheckState state = TCheckState::csUncheckedNormal, forFolder = TCheckState::csUncheckedNormal;
  EXPECT_TRUE(ReadInheritedCheckState(db.Session(), state, forFolder, 132));
  EXPECT_EQ(state, TCheckState::csCheckedNormal);
}

TEST(SaveComment, BindsTheTextAsTypedAndOverwrites) {
  TMarksTestDb db(StandardDrive());
  const QString tricky =
      QString::fromUtf8("it's \"quoted\"; -- DROP TABLE x; %d ? \xC3\xBC \xF0\x9F\x98\x80\r\nline 2");
  SaveComment(db.Session(), tricky, 11);
  QString text;
  EXPECT_TRUE(ReadComment(db.DB(), text, 11));
  EXPECT_EQ(text, tricky);

  SaveComment(db.Session(), QStringLiteral("second"), 11);
  EXPECT_TRUE(ReadComment(db.DB(), text, 11));
  EXPECT_EQ(text, QStringLiteral("second"));

  SaveComment(db.Session(), QString(), 11);  // an empty box stores an empty string, not NULL
  EXPECT_FALSE(ReadComment(db.DB(), text, 11));
  EXPECT_EQ(db.Count("SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 11 AND comment = '';"), 1);
  EXPECT_EQ(db.Count("SELECT COUNT(*) FROM check_and_comment_map;"), 2) << "the item's and its folder's";

  SaveComment(db.Session(), QStringLiteral("   "), 12);  // stored as typed, counts as no comment
  EXPECT_EQ(db.Count("SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 12 AND comment = '   ';"), 1);
  EXPECT_FALSE(ReadComment(db.DB(), text, 12));
}

TEST(SaveComment, ErrorsReachTheCaller) {
  TTestDir dir;
  WriteReport(dir.Path("r.orcarep"), {Folder(1, -1, "A")});
  TReportSession report(dir.Path("r.orcarep"));
  EXPECT_THROW(SaveComment(report, QStringLiteral("x"), 1), ESQLiteError);
  QString text;
  EXPECT_THROW(ReadComment(report.DB(), text, 1), ESQLiteError);
}
}  // namespace
