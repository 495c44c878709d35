// The indexes that only the searches use are built behind the window once a
// report is open. Ticks and comments made meanwhile are stored at once (the
// build gives way), searches made meanwhile find what they find once the
// build is done, closing stops the build without a word, and the report ends
// up with every index. The builds are held inside their first index, so the
// actions surely come while one runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "app/TSearchIndexStatus.h"
#include "report/ReportSchema.h"
#include "report/TIndexBuilder.h"
#include "report/TSQLiteDatabase.h"
#include "search/TDateField.h"
#include "search/TSearchCriteria.h"
#include "search/TSearchForm.h"
#include "tests/support/MainWindowFixture.h"

namespace {
using TPhase = TIndexBuilder::TPhase;

// Photos/ (id 1) holds 2 000 files, Docs/ (id 2) 1 000: enough rows that an
// index takes many steps of the engine, where a held build stops. Every
// seventh file is deleted; sizes and change dates vary.
std::vector<TReportRow> Drive() {
  std::vector<TReportRow> rows{Folder(1, -1, "Photos"), Folder(2, -1, "Docs")};
  for (int i = 0; i < 3000; ++i) {
    const bool photo = i < 2000;
    TReportRow file = File(100 + i, photo ? 1 : 2, QString(photo ? "photo%1.jpg" : "doc%1.txt").arg(i), i * 1000);
    file.isDeleted = i % 7 == 0;
    file.updated = QString("20%1-06-15 12:00:00").arg(10 + i % 12);
    rows.push_back(file);
  }
  return rows;
}

struct TIndexFixture : TMainWindowFixture {
  void SetUp() override { WriteReport(path, Drive()); }
  void TearDown() override {
    TIndexBuilder::HoldNewBuilders(false);
    if (form) form->close();
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
  }

  // Opens the report with its index build held inside the first index.
  void OpenHeld() {
    TIndexBuilder::HoldNewBuilders(true);
    form = std::make_unique<TOpenedMainForm>(messages, path);
    TIndexBuilder::HoldNewBuilders(false);
    ASSERT_TRUE(form->IsReportOpen()) << messages.Log().join(" | ").toStdString();
    form->resize(1200, 800);
    form->show();
    ASSERT_TRUE(Builder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->HeldBuilds() >= 1; }, 60000));
  }
  TIndexBuilder* Builder() { return form->SearchIndexes().Builder(); }
  // Releases a held build and waits for its end.
  void Finish() {
    Builder()->SetHeld(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->Ended(); }, 60000));
    EXPECT_EQ(Builder()->Progress().phase, TPhase::Finished) << Builder()->Progress().error.toStdString();
  }
  QString Status() { return Control<QLabel>("lbl_SearchIndexes")->text(); }

  QSet<QString> Indexes() {
    TSQLiteConnection db(path, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement names(db, "SELECT name FROM sqlite_master WHERE type = 'index';");
    QSet<QString> found;
    while (names.Step()) found << names.ColumnText(0);
    return found;
  }
  static QSet<QString> SearchIndexNames() {
    QSet<QString> names;
    for (const auto& index : ReportSchema::SearchIndexes) names << QString::fromLatin1(index.name);
    return names;
  }
  std::string Stored(const char* aColumn, qint64 aId) {
    TSQLiteStatement row(form->Report()->DB(),
                         QByteArray("SELECT ") + aColumn + " FROM check_and_comment_map WHERE fileID = ?;");
    row.BindInt64(1, aId);
    return row.Step() ? row.ColumnText(0).toStdString() : "(none)";
  }

  // The names on the page a search shows, sorted: a search without an order
  // lists its rows as the engine finds them, which the indexes may change.
  QStringList PageNames() {
    QStringList names;
    TTreeNode* root = form->FilesTree().Root();
    if (!form->SearchPages().Shown() || root->ChildCount() == 0) return names;
    for (TTreeNode* row : root->Child(0)->Children()) names << row->Entry()->Name();
    names.sort();
    return names;
  }
  // The extended search through its window: deleted files of 100 KB to
  // 1 MB changed in 2012 to 2016, whose names contain "photo".
  QStringList ExtendedSearch() {
    TSearchForm window(form.get());
    form->SetSearchForm(&window);
    QTimer::singleShot(0, &window, [&window] {
      window.edit_AddName->setText("*photo*");
      window.btn_AddName->click();
      window.cb_TypeDate->setCurrentIndex(window.cb_TypeDate->findData(int(TDateType::dtUpdate)));
      window.dtp_Start->setDate(QDate(2012, 1, 1));
      window.dtp_Finish->setDate(QDate(2016, 12, 31));
      window.btn_AddTime->click();
      window.chb_UseSize->setChecked(true);
      window.edit_MinSize->setText("100");
      window.cb_CapMinComboBox->setCurrentIndex(int(TSizeUnit::KB));
      window.edit_MaxSize->setText("1");
      window.cb_CapMaxComboBox->setCurrentIndex(int(TSizeUnit::MB));
      window.cb_Deleted->setCurrentIndex(int(TDeletedFilter::DeletedFiles));
      window.edit_SearchLimit->setText("5000");
      window.bb_OkBitBtn->click();
    });
    Click("tb_FullSearch");
    form->SetSearchForm(nullptr);
    return PageNames();
  }
};

// The window is usable before the search indexes are there; a tick in the
// folder tree and a comment made while one is being built are stored at
// once, the build giving way to each; the status bar tells how far the build
// is, and the report ends up with every index.
TEST_F(TIndexFixture, TicksAndCommentsDuringTheBuildAreStoredAndTheReportEndsUpWithEveryIndex) {
  OpenHeld();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status() == "Building search indexes: 0 of 6 done"; }, 60000))
      << Status().toStdString();
  EXPECT_TRUE(Indexes().contains("idInd") && Indexes().contains("pIDAndIsFoldInd"));
  EXPECT_FALSE(Indexes().intersects(SearchIndexNames()));

  ClickFolderBox("Photos");
  EXPECT_EQ(Stored("checked", 1), "1");
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), TCheckState::csCheckedNormal);
  EXPECT_GE(Builder()->GaveWay(), 1);

  const int gaveWay = Builder()->GaveWay();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->HeldBuilds() >= 2; }, 60000)) << "built again, held again";
  FocusTreeRow(Top(2));
  ASSERT_TRUE(ReplaceTextAndLeave(CommentBox(), "first the documents", FolderView()));
  EXPECT_EQ(Stored("comment", 2), "first the documents");
  EXPECT_GT(Builder()->GaveWay(), gaveWay);
  EXPECT_FALSE(Builder()->Ended());

  Finish();
  EXPECT_TRUE(Indexes().contains(SearchIndexNames()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().isEmpty(); }, 60000)) << Status().toStdString();
  EXPECT_EQ(Stored("checked", 1), "1") << "nothing of the ticks was lost to the build";
}

// An index given up twice is finished before the next tick: the tick (stored
// behind the wait window) waits for it, the wait window saying what it waits
// for. A comment, stored on the UI thread, which must not wait, is still let
// in at once.
TEST_F(TIndexFixture, AfterTwoGiveWaysATickWaitsForTheIndexAndTheWaitWindowSaysSo) {
  OpenHeld();
  ClickFolderBox("Photos");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->HeldBuilds() >= 2; }, 60000));
  FocusTreeRow(Top(2));
  ASSERT_TRUE(ReplaceTextAndLeave(CommentBox(), "first", FolderView()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->HeldBuilds() >= 3; }, 60000));
  ASSERT_TRUE(ReplaceTextAndLeave(CommentBox(), "second", FolderView()));
  EXPECT_EQ(Stored("comment", 2), "second");
  EXPECT_EQ(Builder()->GaveWay(), 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Builder()->HeldBuilds() >= 4; }, 60000));

  // The wait window's text is read while the tick waits, then the build is let go.
  QString waitText;
  QTimer look;
  look.setInterval(5);
  QObject::connect(&look, &QTimer::timeout, [&] {
    const auto* label = form->findChild<QLabel*>("StateLabel");
    if (!label || !label->text().contains("search index")) return;
    waitText = label->text();
    look.stop();
    Builder()->SetHeld(false);
  });
  look.start();
  ClickFolderBox("Docs");
  EXPECT_TRUE(waitText.contains("delInd")) << waitText.toStdString();
  EXPECT_EQ(Stored("checked", 2), "1");
  EXPECT_GE(Builder()->HeldOn(), 1);
  // The tick went in after that index's commit (the build, going on with the
  // next one meanwhile, may have given way to it again there).
  EXPECT_TRUE(Indexes().contains("delInd")) << "committed before the tick went in";
  Finish();
}

// A search whose statement stays open between its pages keeps a read lock on
// the window's connection, and the engine then refuses the write lock of a
// tick at once instead of letting it wait. A tick on a result of the second
// page while an index is being built is still stored: the build gives way.
TEST_F(TIndexFixture, ATickOnALaterSearchPageDuringTheBuildIsStored) {
  OpenHeld();
  form->SetSearchPageLimit(4);
  Search("photo1_.jpg");  // photo10.jpg to photo19.jpg
  Click("btn_MoreResults");
  ASSERT_EQ(Control<QLabel>("lbl_ShownCount")->text(), "5 - 8");
  ASSERT_TRUE(form->SearchPages().HasRequest()) << "the statement stays open for the next page";
  const QStringList page = PageNames();
  ASSERT_EQ(page.size(), 4);
  ClickListedBox(page.front());
  const qint64 id = ListedNode(page.front())->Entry()->id;
  EXPECT_EQ(Stored("checked", id), "1");
  EXPECT_GE(Builder()->GaveWay(), 1);
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();

  // The last page ends the statement; the build can commit again.
  Click("btn_MoreResults");
  ASSERT_FALSE(form->SearchPages().HasRequest());
  Finish();
}

// A quick search and an extended search run while an index is being built
// (the build still held inside it) find what the same searches find once
// every index is there.
TEST_F(TIndexFixture, SearchesDuringTheBuildFindWhatTheyFindAfterIt) {
  OpenHeld();
  form->SetSearchPageLimit(5000);
  Search("photo1*");
  const QStringList quickDuring = PageNames();
  const QStringList extendedDuring = ExtendedSearch();
  EXPECT_EQ(Builder()->HeldBuilds(), 1) << "the searches ran while the first index was held";
  EXPECT_FALSE(Builder()->Ended());

  Finish();
  Search("photo1*");
  EXPECT_EQ(PageNames(), quickDuring);
  EXPECT_EQ(ExtendedSearch(), extendedDuring);
  EXPECT_EQ(quickDuring.size(), 1111);  // photo1, photo10..19, photo100..199, photo1000..1999
  EXPECT_FALSE(extendedDuring.isEmpty());
}

// Closing the window while an index is being built stops the build without
// an error; the index under way is rolled back and the next open builds it.
TEST_F(TIndexFixture, ClosingDuringTheBuildStopsItQuietlyAndTheNextOpenBuildsTheRest) {
  OpenHeld();
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->IsReportOpen());
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
  EXPECT_FALSE(Indexes().intersects(SearchIndexNames()));
  EXPECT_FALSE(QFile::exists(path + "-journal"));
  form.reset();

  Open();
  ASSERT_TRUE(Builder()->Ended());
  EXPECT_EQ(Builder()->Progress().phase, TPhase::Finished);
  EXPECT_EQ(Builder()->Progress().total, 6);
  EXPECT_TRUE(Indexes().contains(SearchIndexNames()));
}

}  // namespace
