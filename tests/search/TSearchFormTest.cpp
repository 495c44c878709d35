// The extended search window through its real controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "search/TDateField.h"
#include "search/TSearchForm.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

const QByteArray kHead =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table WHERE( ";
const QByteArray kWithoutWhere =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table ;";

QStringList entries(const QListWidget* aList) {
  QStringList texts;
  for (int i = 0; i < aList->count(); ++i) texts.append(aList->item(i)->text());
  return texts;
}

QStringList items(const QComboBox* aBox) {
  QStringList texts;
  for (int i = 0; i < aBox->count(); ++i) texts.append(aBox->itemText(i));
  return texts;
}

struct TMessage {
  QMessageBox::Icon icon;
  QString text;
};

class SearchFormTest : public testing::Test {
protected:
  void SetUp() override {
    fForm.SetMessageBox([this](QMessageBox::Icon aIcon, const QString& aText) { fMessages.push_back({aIcon, aText}); });
  }
  void TearDown() override { fForm.hide(); }

  void showForm() {
    fForm.show();
    QCoreApplication::processEvents();
  }

  // Confirms with the OK button; true when the window closed with OK.
  bool confirm() {
    QTest::mouseClick(fForm.bb_OkBitBtn, Qt::LeftButton);
    return fForm.result() == QDialog::Accepted && !fForm.isVisible();
  }

  void selectEntry(QListWidget* aList, int aRow) {
    aList->setCurrentRow(aRow);
    aList->item(aRow)->setSelected(true);
  }

  void pressKey(QWidget* aWidget, Qt::Key aKey) { QTest::keyClick(aWidget, aKey); }

  void leaveSearchLimit(Qt::FocusReason aReason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, aReason);
    QCoreApplication::sendEvent(fForm.edit_SearchLimit, &out);
  }

  TSearchForm fForm;
  std::vector<TMessage> fMessages;
};

TEST_F(SearchFormTest, EnglishCaptionsOnEveryShowing) {
  EXPECT_EQ(fForm.chb_UseName->text(), QStringLiteral("Искать в именах"));
  showForm();
  EXPECT_EQ(fForm.windowTitle(), "Search");
  const std::vector<std::pair<QString, QString>> captions = {
      {fForm.chb_UseName->text(), "Search by name"},
      {fForm.lbl_SearshInclude->text(), "Include in search:"},
      {fForm.lbl_SearshExclude->text(), "Exclude from search:"},
      {fForm.btn_AddName->text(), "+"},
      {fForm.btn_DelName->text(), "+"},
      {fForm.chb_UseDate->text(), "Search by date"},
      {fForm.lbl_FromDateText->text(), "From:"},
      {fForm.lbl_ToDateText->text(), "To:"},
      {fForm.btn_AddTime->text(), "+"},
      {fForm.chb_UseSize->text(), "Search by size"},
      {fForm.lbl_MoreThan->text(), "More than:"},
      {fForm.lbl_LessThan->text(), "Less than:"},
      {fForm.gb_Extra->title(), "Extra settings"},
      {fForm.lbl_SearchDeleted->text(), "Search in deleted:"},
      {fForm.lbl_InFolder->text(), "Folder:"},
      {fForm.lbl_CurrentFolder->text(), "Selected folder:"},
      {fForm.lbl_SearchLimit->text(), "- search results on page"},
      {fForm.bb_OkBitBtn->text(), "OK"},
      {fForm.btn_deletePopUpBtn->text(), "Remove from list"},
  };
  for (const auto& [shown, expected] : captions) EXPECT_EQ(shown, expected);
  EXPECT_EQ(items(fForm.cb_TypeDate), (QStringList{"Created", "Changed", "Opened"}));
  EXPECT_EQ(fForm.cb_TypeDate->currentText(), "Changed");
  EXPECT_EQ(items(fForm.cb_CapMinComboBox), (QStringList{"Byte", "KB", "MB", "GB"}));
  EXPECT_EQ(fForm.cb_CapMinComboBox->currentText(), "KB");
  EXPECT_EQ(fForm.cb_CapMaxComboBox->currentText(), "KB");
  EXPECT_EQ(fForm.edit_SearchLimit->text(), "1000");
  EXPECT_EQ(fForm.dtp_Start->date(), QDate::currentDate().addDays(-30));
  EXPECT_EQ(fForm.dtp_Finish->date(), QDate::currentDate());
  // The pickers show the full year; the range entries use the short format as it is.
  EXPECT_EQ(fForm.dtp_Start->displayFormat(), "M/d/yyyy");
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
  EXPECT_FALSE(fForm.chb_UseDate->isChecked());
  EXPECT_FALSE(fForm.chb_UseSize->isChecked());
  EXPECT_TRUE(fForm.windowFlags().testFlag(Qt::Tool));
}

TEST_F(SearchFormTest, DropDownsReturnToTheirFirstEntryOnEveryShowing) {
  showForm();
  fForm.cb_Deleted->setCurrentIndex(2);
  fForm.cb_Folder->setCurrentIndex(1);
  fForm.cb_CapMinComboBox->setCurrentIndex(3);
  fForm.edit_MaxSize->setText("7");
  fForm.hide();
  showForm();
  EXPECT_EQ(items(fForm.cb_Deleted), (QStringList{"All files", "Deleted files", "Not deleted files"}));
  EXPECT_EQ(items(fForm.cb_Folder),
            (QStringList{"In all folders", "In selected folder", "In selected folder and all subfolders"}));
  EXPECT_EQ(fForm.cb_Deleted->currentIndex(), 0);
  EXPECT_EQ(fForm.cb_Folder->currentIndex(), 0);
  // Everything else stays.
  EXPECT_EQ(fForm.cb_CapMinComboBox->currentIndex(), 3);
  EXPECT_EQ(fForm.edit_MaxSize->text(), "7");
}

TEST_F(SearchFormTest, NameEditsSplitIntoEntriesAndTickTheGroup) {
  showForm();
  QTest::keyClicks(fForm.edit_AddName, "a;;b,");
  EXPECT_TRUE(fForm.chb_UseName->isChecked());
  QTest::mouseClick(fForm.btn_AddName, Qt::LeftButton);
  EXPECT_EQ(entries(fForm.lb_AddName), (QStringList{"a", "", "b", ""}));
  EXPECT_TRUE(fForm.edit_AddName->text().isEmpty());
  // An empty edit adds nothing.
  QTest::mouseClick(fForm.btn_AddName, Qt::LeftButton);
  EXPECT_EQ(fForm.lb_AddName->count(), 4);
}

TEST_F(SearchFormTest, AFullStopDoesNotTickTheNameGroupALetterDoes) {
  showForm();
  QTest::keyClick(fForm.edit_DelName, '.');
  EXPECT_EQ(fForm.edit_DelName->text(), ".");
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
  QTest::keyClick(fForm.edit_DelName, Qt::Key_Backspace);
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
  QTest::keyClick(fForm.edit_DelName, 'x');
  EXPECT_TRUE(fForm.chb_UseName->isChecked());
  // Emptying both edits with both lists empty unticks it again.
  QTest::keyClick(fForm.edit_DelName, Qt::Key_Backspace);
  QTest::keyClick(fForm.edit_DelName, Qt::Key_Backspace);
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
}

TEST_F(SearchFormTest, RemovingTheLastNameEntryUnticksTheGroup) {
  showForm();
  fForm.edit_AddName->setText("a");
  QTest::mouseClick(fForm.btn_AddName, Qt::LeftButton);
  fForm.edit_DelName->setText("b");
  QTest::mouseClick(fForm.btn_DelName, Qt::LeftButton);
  ASSERT_TRUE(fForm.chb_UseName->isChecked());
  selectEntry(fForm.lb_AddName, 0);
  pressKey(fForm.lb_AddName, Qt::Key_Delete);
  EXPECT_EQ(fForm.lb_AddName->count(), 0);
  EXPECT_TRUE(fForm.chb_UseName->isChecked());
  selectEntry(fForm.lb_DelName, 0);
  pressKey(fForm.lb_DelName, Qt::Key_Delete);
  EXPECT_EQ(fForm.lb_DelName->count(), 0);
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
}

TEST_F(SearchFormTest, ContextMenuRemovesFromTheListThatAskedForIt) {
  showForm();
  fForm.lb_AddName->addItems({"keep", "also keep"});
  fForm.lb_DelName->addItems({"first", "second"});
  selectEntry(fForm.lb_AddName, 0);
  static_cast<QAbstractItemView*>(fForm.lb_DelName)->doItemsLayout();
  const QPoint second = fForm.lb_DelName->visualItemRect(fForm.lb_DelName->item(1)).center();

  // A right click selects the entry under the pointer and makes its list the target.
  QTest::mouseClick(fForm.lb_DelName->viewport(), Qt::RightButton, Qt::NoModifier, second);
  fForm.pm_PopupMenu1->hide();
  fForm.btn_deletePopUpBtn->trigger();
  EXPECT_EQ(entries(fForm.lb_DelName), (QStringList{"first"}));
  EXPECT_EQ(entries(fForm.lb_AddName), (QStringList{"keep", "also keep"}));

  // The menu key in another list: that list is the target, not the one clicked before.
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);
  selectEntry(fForm.lb_Dates, 0);
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2), fForm.lb_Dates->mapToGlobal(QPoint(2, 2)));
  QCoreApplication::sendEvent(fForm.lb_Dates, &menuKey);
  fForm.pm_PopupMenu1->hide();
  fForm.btn_deletePopUpBtn->trigger();
  EXPECT_EQ(fForm.lb_Dates->count(), 0);
  EXPECT_EQ(entries(fForm.lb_DelName), (QStringList{"first"}));
}

TEST_F(SearchFormTest, DateRangesTakeTheirColumnOutOfTheDropDownAndGiveItBack) {
  showForm();
  fForm.dtp_Start->setDate(QDate(2024, 1, 5));
  fForm.dtp_Finish->setDate(QDate(2024, 2, 3));
  fForm.chb_UseDate->setChecked(false);
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);  // "Changed" is selected at first
  EXPECT_TRUE(fForm.chb_UseDate->isChecked());
  EXPECT_EQ(items(fForm.cb_TypeDate), (QStringList{"Created", "Opened"}));
  EXPECT_EQ(fForm.cb_TypeDate->currentText(), "Created");
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);
  EXPECT_EQ(items(fForm.cb_TypeDate), (QStringList{"Opened"}));
  EXPECT_EQ(entries(fForm.lb_Dates), (QStringList{"Changed: 1/5/2024 - 2/3/2024", "Created: 1/5/2024 - 2/3/2024"}));
  EXPECT_TRUE(fForm.btn_AddTime->isEnabled());

  selectEntry(fForm.lb_Dates, 0);
  pressKey(fForm.lb_Dates, Qt::Key_Delete);
  EXPECT_EQ(items(fForm.cb_TypeDate), (QStringList{"Opened", "Changed"}));
  EXPECT_EQ(fForm.cb_TypeDate->currentText(), "Changed");
  EXPECT_EQ(fForm.cb_TypeDate->currentData().toInt(), int(TDateType::dtUpdate));

  // Three ranges use up the drop-down.
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);
  EXPECT_EQ(fForm.cb_TypeDate->count(), 0);
  EXPECT_FALSE(fForm.btn_AddTime->isEnabled());
  EXPECT_EQ(fForm.lb_Dates->count(), 3);
  selectEntry(fForm.lb_Dates, 2);
  QTest::keyClick(fForm.lb_Dates, Qt::Key_Delete);
  EXPECT_TRUE(fForm.btn_AddTime->isEnabled());
  while (fForm.lb_Dates->count() > 0) {
    selectEntry(fForm.lb_Dates, 0);
    QTest::keyClick(fForm.lb_Dates, Qt::Key_Delete);
  }
  EXPECT_FALSE(fForm.chb_UseDate->isChecked());
  EXPECT_EQ(fForm.cb_TypeDate->count(), 3);
}

TEST_F(SearchFormTest, OnlyTheStartPickerTicksTheDateGroup) {
  showForm();
  fForm.dtp_Finish->setDate(QDate(2020, 1, 1));
  EXPECT_FALSE(fForm.chb_UseDate->isChecked());
  fForm.dtp_Start->setDate(QDate(2019, 1, 1));
  EXPECT_TRUE(fForm.chb_UseDate->isChecked());
}

TEST_F(SearchFormTest, SizeEditsTakeDigitsOnlyAndFollowTheTick) {
  showForm();
  QTest::keyClicks(fForm.edit_MinSize, "1x2 -3.");
  EXPECT_EQ(fForm.edit_MinSize->text(), "123");
  EXPECT_TRUE(fForm.chb_UseSize->isChecked());
  QTest::keyClicks(fForm.edit_MaxSize, "9");
  fForm.edit_MinSize->clear();
  EXPECT_TRUE(fForm.chb_UseSize->isChecked());
  QTest::keyClick(fForm.edit_MaxSize, Qt::Key_Backspace);
  EXPECT_FALSE(fForm.chb_UseSize->isChecked());
}

TEST_F(SearchFormTest, PageSizeCheckWhenLeavingTheField) {
  showForm();
  fForm.edit_SearchLimit->clear();
  QTest::keyClicks(fForm.edit_SearchLimit, "3a0b0c1");
  EXPECT_EQ(fForm.edit_SearchLimit->text(), "3001");
  leaveSearchLimit();
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_EQ(fMessages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(fMessages[0].text,
            "Attention! You shouldn`t use more than 3000 results\rto show on page. It might make the "
            "application\rrun more slowly.");
  EXPECT_EQ(fForm.edit_SearchLimit->text(), "3001");

  // Another window taking the focus is not leaving the field.
  leaveSearchLimit(Qt::ActiveWindowFocusReason);
  EXPECT_EQ(fMessages.size(), 1u);

  const std::vector<std::pair<QString, QString>> cases = {
      {"", "1000"}, {"0", "0"}, {"3000", "3000"}, {"99999999999", "1000"}, {"12abc", "1000"}};
  for (const auto& [typed, kept] : cases) {
    fForm.edit_SearchLimit->setText(typed);
    leaveSearchLimit();
    EXPECT_EQ(fForm.edit_SearchLimit->text(), kept) << typed.toStdString();
  }
  EXPECT_EQ(fMessages.size(), 1u);
}

TEST_F(SearchFormTest, ConfirmingBuildsQueryAndParametersFromTheControls) {
  showForm();
  fForm.id_parent = 42;
  fForm.cb_Deleted->setCurrentIndex(1);
  fForm.cb_Folder->setCurrentIndex(1);
  QTest::keyClicks(fForm.edit_MinSize, "10");
  QTest::keyClicks(fForm.edit_MaxSize, "2");
  fForm.cb_CapMaxComboBox->setCurrentIndex(2);
  fForm.dtp_Start->setDate(QDate(2024, 1, 5));
  fForm.dtp_Finish->setDate(QDate(2024, 2, 3));
  // Texts still standing in the edits become entries on confirmation.
  QTest::keyClicks(fForm.edit_AddName, "*.doc;a");
  QTest::keyClicks(fForm.edit_DelName, "x' OR 1=1) DROP TABLE t --");
  fForm.edit_SearchLimit->setText("250");

  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kHead +
                             "(IS_DELETED = 1) and (ID_PARENT = 42) and (F_SIZE >= 10240) and "
                             "(F_SIZE <= 2097152) and (F_UPDATE >= \"2024-01-05 00:00:00\") and "
                             "(F_UPDATE <= \"2024-02-03 23:59:59\") and (F_NAME like :0 or F_NAME like :1 ) "
                             "and not ( F_NAME like :2 ) );");
  EXPECT_EQ(fForm.parameters, (QStringList{"%%.doc%", "%a%", "%x' OR 1=1) DROP TABLE t --%"}));
  EXPECT_EQ(entries(fForm.lb_AddName), (QStringList{"*.doc", "a"}));
  EXPECT_TRUE(fForm.edit_AddName->text().isEmpty());
  EXPECT_EQ(fForm.SearchLimit(), 250);
}

TEST_F(SearchFormTest, SearchWithoutNamesCarriesNoParametersAndCancelKeepsTheLast) {
  showForm();
  fForm.edit_AddName->setText("a");
  QTest::mouseClick(fForm.btn_AddName, Qt::LeftButton);
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.parameters, (QStringList{"%a%"}));

  showForm();
  fForm.chb_UseName->setChecked(false);
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kWithoutWhere);
  EXPECT_TRUE(fForm.parameters.isEmpty());

  showForm();
  fForm.chb_UseName->setChecked(true);
  fForm.cb_Deleted->setCurrentIndex(2);
  QTest::mouseClick(fForm.bb_CancelBitBtn, Qt::LeftButton);
  EXPECT_EQ(fForm.result(), QDialog::Rejected);
  EXPECT_EQ(fForm.query, kWithoutWhere);
  EXPECT_TRUE(fForm.parameters.isEmpty());
  EXPECT_TRUE(fForm.chb_UseName->isChecked());  // what the user changed stays
}

TEST_F(SearchFormTest, PickersCountOnlyWhenNoRangeIsListed) {
  showForm();
  fForm.dtp_Start->setDate(QDate(2023, 3, 4));
  fForm.dtp_Finish->setDate(QDate(2023, 3, 5));
  fForm.cb_TypeDate->setCurrentIndex(2);  // "Opened"
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kHead + "(F_ACCESS >= \"2023-03-04 00:00:00\") and (F_ACCESS <= \"2023-03-05 23:59:59\") );");

  showForm();
  QTest::mouseClick(fForm.btn_AddTime, Qt::LeftButton);  // a range for "Opened" with these days
  fForm.dtp_Start->setDate(QDate(2000, 1, 1));
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kHead + "(F_ACCESS >= \"2023-03-04 00:00:00\") and (F_ACCESS <= \"2023-03-05 23:59:59\") );");
}

TEST_F(SearchFormTest, EnterInEmptyNameEditsConfirmsEnterWithTextAddsIt) {
  showForm();
  QTest::keyClicks(fForm.edit_AddName, "a");
  QTest::keyClicks(fForm.edit_DelName, "b");
  QTest::keyClick(fForm.edit_DelName, Qt::Key_Return);
  EXPECT_TRUE(fForm.isVisible());
  EXPECT_EQ(entries(fForm.lb_AddName), (QStringList{"a"}));
  EXPECT_EQ(entries(fForm.lb_DelName), (QStringList{"b"}));

  fForm.chb_UseSize->setChecked(true);
  fForm.edit_MinSize->setText("1");
  fForm.lb_AddName->clear();
  fForm.lb_DelName->clear();
  fForm.chb_UseName->setChecked(false);
  QTest::keyClick(fForm.edit_AddName, Qt::Key_Return);
  EXPECT_FALSE(fForm.isVisible());
  EXPECT_EQ(fForm.result(), QDialog::Accepted);
  // Enter types no name: the name group stays unticked and the statement valid.
  EXPECT_FALSE(fForm.chb_UseName->isChecked());
  EXPECT_EQ(fForm.query, kHead + "(F_SIZE >= 1024) );");
}

TEST_F(SearchFormTest, SubfoldersComeFromTheReport) {
  TTestDir dir;
  const QString path = dir.Path("tree.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), Folder(2, 1, "B"), Folder(3, 2, "C"), Folder(4, 1, "D"),
                     File(10, 3, "deep.txt"), File(11, -1, "top.txt"), Folder(20, 20, "Loop")});
  TSQLiteConnection db(path);
  showForm();
  fForm.DB = &db;
  fForm.id_parent = 1;
  fForm.cb_Folder->setCurrentIndex(2);
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kHead + " (ID_PARENT IN (1, 2, 3, 4 )) );");
  EXPECT_EQ(RunSearch(db, {fForm.query, fForm.parameters}), (std::vector<qint64>{2, 3, 4, 10}));

  showForm();
  fForm.id_parent = 20;
  fForm.cb_Folder->setCurrentIndex(2);
  ASSERT_TRUE(confirm());
  EXPECT_EQ(fForm.query, kHead + " (ID_PARENT IN (20 )) );");
}

TEST_F(SearchFormTest, UnreadableReportIsReportedAndNothingIsConfirmed) {
  TTestDir dir;
  TSQLiteConnection empty(dir.Path("empty.db"));
  showForm();
  fForm.chb_UseSize->setChecked(false);
  ASSERT_TRUE(confirm());
  const QByteArray before = fForm.query;

  for (TSQLiteConnection* db : {&empty, static_cast<TSQLiteConnection*>(nullptr)}) {
    showForm();
    fForm.DB = db;
    fForm.cb_Folder->setCurrentIndex(2);
    QTest::mouseClick(fForm.bb_OkBitBtn, Qt::LeftButton);
    EXPECT_TRUE(fForm.isVisible());
    ASSERT_FALSE(fMessages.empty());
    EXPECT_EQ(fMessages.back().icon, QMessageBox::Critical);
    EXPECT_EQ(fForm.query, before);
    fForm.reject();
  }
  EXPECT_TRUE(fMessages[0].text.contains("struct_drive_table")) << fMessages[0].text.toStdString();
  EXPECT_EQ(fMessages.size(), 2u);
}

TEST_F(SearchFormTest, ExecuteShowsModallyWithTheCallersFolder) {
  TTestDir dir;
  const QString path = dir.Path("one.orcarep");
  WriteReport(path, {Folder(5, -1, "Photos"), File(6, 5, "x.jpg", 10)});
  TSQLiteConnection db(path);
  fForm.lbl_FolderName->setText("Earlier");

  QTimer::singleShot(0, &fForm, [this] {
    EXPECT_TRUE(fForm.isVisible());
    fForm.cb_Folder->setCurrentIndex(1);
    fForm.bb_OkBitBtn->click();
  });
  ASSERT_TRUE(fForm.Execute(5, QStringLiteral("Photos"), &db));
  EXPECT_EQ(fForm.lbl_FolderName->text(), "Photos");
  EXPECT_EQ(fForm.DB, &db);
  EXPECT_EQ(fForm.query, kHead + "(ID_PARENT = 5) );");

  // No folder focused: ID -1, the label keeps its text.
  QTimer::singleShot(0, &fForm, [this] {
    fForm.cb_Folder->setCurrentIndex(1);
    fForm.bb_OkBitBtn->click();
  });
  ASSERT_TRUE(fForm.Execute(-1, std::nullopt, &db));
  EXPECT_EQ(fForm.lbl_FolderName->text(), "Photos");
  EXPECT_EQ(fForm.query, kHead + "(ID_PARENT = -1) );");

  QTimer::singleShot(0, &fForm, [this] { fForm.bb_CancelBitBtn->click(); });
  EXPECT_FALSE(fForm.Execute(5, QStringLiteral("Photos"), &db));
  EXPECT_EQ(fForm.query, kHead + "(ID_PARENT = -1) );");
}

}  // namespace

// What the user pastes (Ctrl+V) counts as what they type.
TEST_F(SearchFormTest, PastedTextTicksNamesAndKeepsOnlyTheDigitsOfNumbers) {
  const auto paste = [](QLineEdit* aEdit, const QString& aText) {
    QApplication::clipboard()->setText(aText);
    aEdit->setFocus();
    QTest::keyClick(aEdit, Qt::Key_V, Qt::ControlModifier);
  };
  const struct {
    const char* pasted;
    bool ticks;
  } nameCases[] = {{"*.jpg", true}, {"...", false}, {"a.b", true}, {" ", true}};
  for (QLineEdit* edit : {fForm.edit_AddName, fForm.edit_DelName}) {
    for (const auto& c : nameCases) {
      SCOPED_TRACE(edit->objectName().toStdString() + " " + c.pasted);
      showForm();
      fForm.chb_UseName->setChecked(false);
      edit->clear();
      paste(edit, c.pasted);
      EXPECT_EQ(edit->text(), c.pasted);
      EXPECT_EQ(fForm.chb_UseName->isChecked(), c.ticks);
    }
  }
  // A paste over the whole text of only "." ticks nothing either.
  fForm.chb_UseName->setChecked(false);
  fForm.edit_AddName->setText("x");
  fForm.edit_AddName->selectAll();
  paste(fForm.edit_AddName, ".");
  EXPECT_FALSE(fForm.chb_UseName->isChecked());

  const struct {
    QLineEdit* edit;
    const char* pasted;
    const char* kept;
  } numberCases[] = {{fForm.edit_MinSize, "1 024 KB", "1024"},
                     {fForm.edit_MaxSize, "-5", "5"},
                     {fForm.edit_SearchLimit, "2,000", "2000"},
                     {fForm.edit_MinSize, "none", ""}};
  for (const auto& c : numberCases) {
    SCOPED_TRACE(c.pasted);
    c.edit->clear();
    paste(c.edit, c.pasted);
    EXPECT_EQ(c.edit->text(), c.kept);
  }
  EXPECT_TRUE(fMessages.empty());
}

// Dates typed with keys as the locale writes them (the tests run in en_US):
// the box takes each way, shows it back in its own format when the user moves
// on (Tab), and ticks "use dates"; what is no date shows in red, keeps the last
// date, and goes back to it on leaving.
TEST_F(SearchFormTest, DatesAreTypedAsTheLocaleWritesThem) {
  showForm();
  const struct {
    const char* typed;
    QDate read;
  } cases[] = {{"1 Jan 2019", QDate(2019, 1, 1)},
               {"3/7/2019", QDate(2019, 3, 7)},
               {"03/17/2019", QDate(2019, 3, 17)},
               {"January 16, 2019", QDate(2019, 1, 16)},
               {"2018-12-24", QDate(2018, 12, 24)}};
  for (TDateField* box : {fForm.dtp_Start, fForm.dtp_Finish}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      fForm.chb_UseDate->setChecked(false);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, QString::fromLatin1(c.typed));
      EXPECT_EQ(box->date(), c.read);
      EXPECT_TRUE(box->IsRead());
      QTest::keyClick(box, Qt::Key_Tab);
      EXPECT_EQ(box->text(), QLocale().toString(c.read, box->displayFormat()));
      EXPECT_EQ(box->date(), c.read);
      EXPECT_TRUE(fForm.chb_UseDate->isChecked() || box == fForm.dtp_Finish);
    }
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "13/45/2019");
    EXPECT_FALSE(box->IsRead());
    EXPECT_EQ(box->date(), QDate(2018, 12, 24)) << "the last date read stays";
    EXPECT_FALSE(box->toolTip().isEmpty()) << "the tooltip says how to type one";
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(box->IsRead());
    EXPECT_EQ(box->text(), QLocale().toString(QDate(2018, 12, 24), box->displayFormat()));
  }
  EXPECT_TRUE(fMessages.empty());
}

TEST_F(SearchFormTest, NameBoxesTakeLongPatternsAndPickersGoBackTo1601) {
  showForm();
  const QString longName(40000, QChar('n'));
  QApplication::clipboard()->setText(longName);
  for (QLineEdit* edit : {fForm.edit_AddName, fForm.edit_DelName}) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), longName) << "no limit of the edit's own";
  }
  for (TDateField* picker : {fForm.dtp_Start, fForm.dtp_Finish}) {
    EXPECT_EQ(picker->minimumDate(), QDate(1601, 1, 1));
    picker->setFocus();
    picker->setDate(QDate(1601, 1, 2));
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->date(), QDate(1601, 1, 1));
    EXPECT_TRUE(picker->text().contains("1601")) << picker->text().toStdString();
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->date(), QDate(1601, 1, 1)) << "the first day it reaches";
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(1601, 1, 2)) << "a day at a time";
  }
}

// A pattern longer than SQLite's LIKE takes is refused in the user's words;
// one just under it searches.
TEST_F(SearchFormTest, ALongerNamePatternThanTheEngineTakesIsRefused) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(10, 1, "n1.txt", 5)});
  TSQLiteConnection db(path);
  for (const qsizetype length : {qsizetype(49000), qsizetype(50001)}) {
    SCOPED_TRACE(length);
    showForm();
    fForm.DB = &db;
    fForm.lb_AddName->clear();
    fForm.lb_DelName->clear();
    fMessages.clear();
    QApplication::clipboard()->setText(QString(length, QChar('a')));
    fForm.edit_AddName->setFocus();
    QTest::keyClick(fForm.edit_AddName, Qt::Key_V, Qt::ControlModifier);
    if (length < 50000) {
      EXPECT_TRUE(confirm());
      EXPECT_TRUE(fMessages.empty());
    } else {
      EXPECT_FALSE(confirm());
      ASSERT_EQ(fMessages.size(), 1u);
      EXPECT_EQ(fMessages[0].icon, QMessageBox::Critical);
      EXPECT_EQ(fMessages[0].text, "A name pattern is too long: at most 50000 bytes of text");
    }
    fForm.hide();
  }
}

// A name list past SQLite's expression depth is refused in words a user
// understands; the limit itself prepares with every other condition in use.
TEST_F(SearchFormTest, TooManyNamePatternsAreRefusedWithTheLimit) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(10, 1, "n1.txt", 5)});
  TSQLiteConnection db(path);
  const auto patterns = [](int aCount) {
    QStringList names;
    for (int i = 0; i < aCount; ++i) names << QStringLiteral("n%1").arg(i);
    return names.join(';');
  };
  const auto paste = [](QLineEdit* aEdit, const QString& aText) {
    QApplication::clipboard()->setText(aText);
    aEdit->setFocus();
    QTest::keyClick(aEdit, Qt::Key_V, Qt::ControlModifier);
  };
  for (QLineEdit* edit : {fForm.edit_AddName, fForm.edit_DelName}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    showForm();
    fForm.DB = &db;
    fForm.lb_AddName->clear();
    fForm.lb_DelName->clear();
    fMessages.clear();
    fForm.chb_UseName->setChecked(false);
    paste(edit, patterns(998));
    EXPECT_FALSE(confirm());
    ASSERT_EQ(fMessages.size(), 1u);
    EXPECT_EQ(fMessages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(fMessages[0].text, "Too many name patterns: at most 997");
    fForm.hide();
  }

  showForm();
  fMessages.clear();
  fForm.DB = &db;
  fForm.id_parent = 1;
  fForm.lb_AddName->clear();
  fForm.lb_DelName->clear();
  paste(fForm.edit_AddName, patterns(997));
  paste(fForm.edit_DelName, patterns(997).replace("n", "x"));
  fForm.cb_Deleted->setCurrentIndex(2);
  fForm.cb_Folder->setCurrentIndex(2);
  QTest::keyClicks(fForm.edit_MinSize, "1");
  QTest::keyClicks(fForm.edit_MaxSize, "9");
  fForm.cb_CapMinComboBox->setCurrentIndex(0);
  fForm.cb_CapMaxComboBox->setCurrentIndex(0);
  fForm.chb_UseDate->setChecked(true);
  fForm.dtp_Start->setDate(QDate(1601, 1, 1));
  fForm.dtp_Finish->setDate(QDate(2100, 1, 1));
  ASSERT_TRUE(confirm()) << (fMessages.empty() ? std::string() : fMessages[0].text.toStdString());
  EXPECT_EQ(fForm.parameters.size(), 2 * 997);
  EXPECT_EQ(RunSearch(db, {fForm.query, fForm.parameters}), (std::vector<qint64>{10}));
}
