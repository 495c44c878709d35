// The editing keys of the search box and the comment box, through real widgets.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "search/TEditKeysFilter.h"
#include "tests/search/SearchTestSupport.h"

namespace {

using TAction = TEditKeysFilter::TAction;

TEST(TEditKeysFilter, KeysAndTheirActions) {
  struct TCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool searchOnEnter;
    TAction action;
  };
  const std::vector<TCase> cases = {
      {Qt::Key_Return, Qt::NoModifier, true, TAction::Search},
      {Qt::Key_Enter, Qt::KeypadModifier, true, TAction::Search},
      {Qt::Key_Return, Qt::NoModifier, false, TAction::None},
      {Qt::Key_A, Qt::ControlModifier, false, TAction::SelectAll},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true, TAction::SelectAll},
      {Qt::Key_A, Qt::NoModifier, true, TAction::None},
      {Qt::Key_Backspace, Qt::ControlModifier, true, TAction::DeleteWordBackward},
      {Qt::Key_Backspace, Qt::NoModifier, true, TAction::None},
      {Qt::Key_Delete, Qt::ControlModifier, false, TAction::DeleteWordForward},
      {Qt::Key_Delete, Qt::ShiftModifier, false, TAction::None},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TEditKeysFilter::ActionOf(c.key, c.modifiers, c.searchOnEnter), c.action) << c.key;
}

class SearchBoxKeys : public testing::Test {
protected:
  void SetUp() override {
    fBox.installEventFilter(new TEditKeysFilter(&fBox, [this] { ++fSearches; }));
  }

  QLineEdit fBox;
  int fSearches = 0;
};

TEST_F(SearchBoxKeys, CtrlBackspaceDeletesTheWordBeforeTheCaret) {
  fBox.setText("hello world");
  fBox.setCursorPosition(11);
  QTest::keyClick(&fBox, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(fBox.text(), "hello");
  EXPECT_EQ(fBox.cursorPosition(), 5);
  // One ordinary edit: undo brings the word back.
  fBox.undo();
  EXPECT_EQ(fBox.text(), "hello world");
}

TEST_F(SearchBoxKeys, CtrlDeleteDeletesTheWordAfterTheCaret) {
  fBox.setText("hello world");
  fBox.setCursorPosition(5);
  QTest::keyClick(&fBox, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(fBox.text(), "helloworld");
  EXPECT_EQ(fBox.cursorPosition(), 5);
}

TEST_F(SearchBoxKeys, SelectionCountsOnlyByItsStart) {
  fBox.setText("hello world");
  fBox.setSelection(11, -5);  // "world", selected leftwards from the end
  QTest::keyClick(&fBox, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(fBox.text(), "hello ");
  EXPECT_FALSE(fBox.hasSelectedText());
}

TEST_F(SearchBoxKeys, CtrlASelectsEverything) {
  fBox.setText("find me");
  fBox.setCursorPosition(2);
  QTest::keyClick(&fBox, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(fBox.selectedText(), "find me");
  EXPECT_EQ(fBox.text(), "find me");
}

TEST_F(SearchBoxKeys, EnterSearchesAndPlainKeysStayTheBoxs) {
  fBox.setText("abc");
  fBox.setCursorPosition(3);
  QTest::keyClick(&fBox, Qt::Key_Return);
  EXPECT_EQ(fSearches, 1);
  QTest::keyClick(&fBox, Qt::Key_Backspace);
  QTest::keyClick(&fBox, Qt::Key_A);
  EXPECT_EQ(fBox.text(), "aba");
  EXPECT_EQ(fSearches, 1);
}

TEST(CommentBoxKeys, WordDeletionAcrossLinesAndEnterStaysALineBreak) {
  QPlainTextEdit memo;
  memo.installEventFilter(new TEditKeysFilter(&memo));
  memo.setPlainText("first line\nsecond word");
  QTextCursor cursor = memo.textCursor();
  cursor.movePosition(QTextCursor::End);
  memo.setTextCursor(cursor);

  QTest::keyClick(&memo, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(memo.toPlainText(), "first line\nsecond");
  EXPECT_EQ(memo.textCursor().position(), 17);

  cursor = memo.textCursor();
  cursor.setPosition(5);
  memo.setTextCursor(cursor);
  QTest::keyClick(&memo, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(memo.toPlainText(), "firstline\nsecond");
  EXPECT_EQ(memo.textCursor().position(), 5);

  QTest::keyClick(&memo, Qt::Key_Return);
  EXPECT_EQ(memo.toPlainText(), "first\nline\nsecond");

  QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(memo.textCursor().selectedText().size(), memo.toPlainText().size());
}

}  // namespace
