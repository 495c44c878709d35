// Ctrl+Backspace and Ctrl+Delete as text arithmetic.
#include <gtest/gtest.h>

#include "search/WordDeletion.h"
#include "tests/search/SearchTestSupport.h"

using namespace WordDeletion;

namespace {

struct TCase {
  QString text;
  int caret;
  TDirection direction;
  QString newText;
  int newCaret;
};

std::ostream& operator<<(std::ostream& aOut, const TCase& aCase) {
  return aOut << '"' << aCase.text.toStdString() << "\" caret " << aCase.caret
              << (aCase.direction == TDirection::Backward ? " backward" : " forward");
}

class WordDeletionCases : public testing::TestWithParam<TCase> {};

TEST_P(WordDeletionCases, GivesTextAndCaret) {
  const TCase& c = GetParam();
  const TResult result = DeleteWord(c.text, c.caret, c.direction);
  EXPECT_EQ(result.text, c.newText);
  EXPECT_EQ(result.caret, c.newCaret);
  // The removed run is exactly what separates the old text from the new one.
  EXPECT_EQ(c.text.left(result.removedFrom) + c.text.mid(result.removedFrom + result.removedCount), c.newText);
}

constexpr TDirection Back = TDirection::Backward;
constexpr TDirection Fwd = TDirection::Forward;

INSTANTIATE_TEST_SUITE_P(Examples, WordDeletionCases,
                         testing::Values(
                             // The documented examples.
                             TCase{"hello world", 11, Back, "hello", 5}, TCase{"hello world", 5, Fwd, "helloworld", 5},
                             TCase{"hello world", 0, Fwd, "world", 0},
                             // Right after a delimiter: it goes too, up to the previous one.
                             TCase{"one.two.", 8, Back, "one.", 4}, TCase{"one.two", 7, Back, "one.", 4},
                             // The character before the caret always goes, even a delimiter.
                             TCase{"ab.", 3, Back, "", 0}, TCase{"x", 1, Back, "", 0},
                             // The kept head loses its trailing blanks.
                             TCase{"foo,  bar", 9, Back, "foo,", 4},
                             TCase{"alpha beta gamma", 10, Back, "alpha gamma", 5},
                             // Nothing before the caret: nothing happens.
                             TCase{"hello world", 0, Back, "hello world", 0}, TCase{"", 0, Back, "", 0},
                             // Forward: the delimiter goes, and the blanks after it.
                             TCase{"foo bar,   baz", 4, Fwd, "foo baz", 4}, TCase{"a-b", 0, Fwd, "b", 0},
                             // No delimiter ahead: everything after the caret goes; the last
                             // character is never looked at.
                             TCase{"abcdef", 2, Fwd, "ab", 2}, TCase{"abc.", 0, Fwd, "", 0},
                             // Caret at the end: nothing happens.
                             TCase{"hello world", 11, Fwd, "hello world", 11}, TCase{"", 0, Fwd, "", 0},
                             // A caret past the end counts as the end.
                             TCase{"hello world", 40, Back, "hello", 5}));

TEST(WordDeletion, FourteenDelimiters) {
  const QString delimiters = QStringLiteral(";,. !@#$%^&()-");
  ASSERT_EQ(delimiters.size(), 14);
  for (const QChar d : delimiters) {
    EXPECT_TRUE(IsDelimiter(d)) << QString(d).toStdString();
    const QString expected = d == QLatin1Char(' ') ? QStringLiteral("ab") : QStringLiteral("ab") + d;
    EXPECT_EQ(DeleteWord(QStringLiteral("ab") + d + "cd", 5, Back).text, expected) << QString(d).toStdString();
  }
  for (const QChar other : QStringLiteral("_*+=?'\"/\\:[]{}<>~`|\t")) {
    EXPECT_FALSE(IsDelimiter(other)) << QString(other).toStdString();
    EXPECT_EQ(DeleteWord(QStringLiteral("ab") + other + "cd", 5, Back).text, QString()) << QString(other).toStdString();
  }
}

}  // namespace
