#include <gtest/gtest.h>

#include <sstream>

#include "cli/TCommandLine.h"
#include "cli/TReportCommand.h"
#include "marks/CommentStore.h"

namespace {

// Arguments separated by "|", so that one may hold blanks or be empty.
QStringList args(const char* aText) { return QString::fromUtf8(aText).split(QLatin1Char('|'), Qt::KeepEmptyParts); }

}  // namespace

TEST(TCommandLine, RefusesMalformedLinesWithAReason) {
  struct TCase {
    const char* args;
    const char* reason;
  };
  const TCase cases[] = {
      {"", "unknown command"},
      {"--json", "no command given"},
      {"list|r.orcarep", "unknown command \"list\""},
      {"info", "info needs REPORT"},
      {"info|a|b", "too many arguments"},
      {"info||", "too many arguments"},
      {"info|", "the report path is empty"},
      {"info|r|--id|3", "--id does not go with info"},
      {"ls|r|a|b", "too many arguments for ls"},
      {"ls|r|a|--id|3", "too many arguments"},
      {"ls|r|--id", "--id needs a value"},
      {"ls|r|--id|x", "--id needs a whole number"},
      {"ls|r|--id|1|--id|2", "--id is given twice"},
      {"tick|r|a", "tick needs REPORT ITEM checked|unchecked"},
      {"tick|r|a|mixed", "the state must be checked or unchecked"},
      {"tick|r|--id|4|a|checked", "too many arguments"},
      {"comment|r|a", "comment needs"},
      {"find|r", "find needs REPORT PATTERNS"},
      {"find|r|", "find needs at least one character"},
      {"find|r|a|--include|b", "--include does not go with find"},
      {"find|r|a|--page-size|-1", "--page-size needs a whole number from 0"},
      {"find|r|a|--page-size|2147483648", "--page-size needs a whole number from 0"},
      {"find|r|a|--page|0", "--page needs a whole number from 1"},
      {"find|r|a|--tick|maybe", "--tick must be checked or unchecked"},
      {"find|r|a|--tick|checked|--sql", "--tick and --sql exclude each other"},
      {"find|r|a|--tick|checked|--page|2", "--tick ticks every match"},
      {"search|r|--deleted|--not-deleted", "exclude each other"},
      {"search|r|--deleted=yes", "--deleted takes no value"},
      {"search|r|--min-size|10TB", "--min-size needs a size"},
      {"search|r|--max-size|-5", "--max-size needs a size"},
      {"search|r|--max-size|99999999999999999999", "--max-size needs a size"},
      {"search|r|--created|2024-01-01", "needs a range FROM..TO"},
      {"search|r|--changed|2024-02-30..2024-03-01", "needs days as YYYY-MM-DD"},
      {"search|r|--accessed|24-1-1..2024-03-01", "needs days as YYYY-MM-DD"},
      {"search|r|--created|2024-01-01..2024-01-02|--created|2024-02-01..2024-02-02", "--created is given twice"},
      {"search|r|--subfolders", "--subfolders needs --folder"},
      {"search|r|--folder|a|--folder-id|3", "exclude each other"},
      {"search|r|-x", "unknown option -x"},
      {"export|r|--bogus", "unknown option --bogus"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    try {
      TCommandLine::Parse(args(c.args));
      ADD_FAILURE() << "accepted";
    } catch (const EUsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(TCommandLine, ReadsCommandsItemsAndOptionsAnywhere) {
  const TCommandLine tick = TCommandLine::Parse(args("--json|tick|r.orcarep|Photos/2019|unchecked"));
  EXPECT_EQ(tick.command, TCommand::Tick);
  EXPECT_EQ(tick.format, TOutputFormat::Json);
  EXPECT_EQ(tick.report, "r.orcarep");
  EXPECT_EQ(tick.item.path, "Photos/2019");
  EXPECT_FALSE(tick.item.id.has_value());
  EXPECT_EQ(tick.state, TCheckState::csUncheckedNormal);

  const TCommandLine byId = TCommandLine::Parse(args("tick|r|--id|-1|checked"));
  EXPECT_EQ(byId.item.id, -1);
  EXPECT_EQ(byId.state, TCheckState::csCheckedNormal);

  const TCommandLine comment = TCommandLine::Parse(args("comment|--id=7|r|--|-starts with a dash"));
  EXPECT_EQ(comment.item.id, 7);
  EXPECT_EQ(comment.text, "-starts with a dash");

  const TCommandLine top = TCommandLine::Parse(args("ls|r"));
  EXPECT_EQ(top.item.path, "");
  EXPECT_EQ(TCommandLine::Parse(args("ls|r|--|-dir")).item.path, "-dir");

  const TCommandLine find = TCommandLine::Parse(args("find|r|*.jpg;a,b|--page-size|0|--page|3"));
  EXPECT_EQ(find.text, "*.jpg;a,b");
  EXPECT_EQ(find.pageSize, 0);
  EXPECT_EQ(find.page, 3);
  EXPECT_FALSE(find.sqlOnly);
  EXPECT_FALSE(find.tickMatches);
  EXPECT_TRUE(TCommandLine::Parse(args("find|r|a|--sql")).sqlOnly);
  const TCommandLine tickAll = TCommandLine::Parse(args("find|r|a|--tick|unchecked"));
  EXPECT_TRUE(tickAll.tickMatches);
  EXPECT_EQ(tickAll.state, TCheckState::csUncheckedNormal);
  EXPECT_EQ(TCommandLine::Parse(args("find|r|a")).pageSize, 1000);
}

TEST(TCommandLine, TurnsSearchOptionsIntoTheWindowsCriteria) {
  const TCommandLine plain = TCommandLine::Parse(args("search|r"));
  EXPECT_FALSE(plain.criteria.useName);
  EXPECT_FALSE(plain.criteria.useSize);
  EXPECT_FALSE(plain.criteria.useDate);
  EXPECT_EQ(plain.criteria.deleted, TDeletedFilter::AllFiles);
  EXPECT_EQ(plain.criteria.folder, TFolderScope::AllFolders);
  EXPECT_FALSE(plain.searchFolder.has_value());

  const TCommandLine line = TCommandLine::Parse(
      args("search|r|--include|a;;b,|--exclude|*.tmp|--include| c|--deleted|--min-size|10kb|--max-size|2 GB|"
           "--changed|2024-03-01..2024-02-01|--created|2020-01-01..2020-12-31|--folder|Photos/2019|--subfolders"));
  EXPECT_TRUE(line.criteria.useName);
  // Each text is cut as the window cuts an edit's text, blanks and empty pieces kept.
  EXPECT_EQ(line.criteria.includeNames, QStringList({"a", "", "b", "", " c"}));
  EXPECT_EQ(line.criteria.excludeNames, QStringList({"*.tmp"}));
  EXPECT_EQ(line.criteria.deleted, TDeletedFilter::DeletedFiles);
  EXPECT_TRUE(line.criteria.useSize);
  EXPECT_EQ(line.criteria.minSizeText, "10");
  EXPECT_EQ(line.criteria.minSizeUnit, TSizeUnit::KB);
  EXPECT_EQ(line.criteria.maxSizeText, "2");
  EXPECT_EQ(line.criteria.maxSizeUnit, TSizeUnit::GB);
  EXPECT_TRUE(line.criteria.useDate);
  // In the order given, a start after its end kept as it is.
  ASSERT_EQ(line.criteria.dateRanges.size(), 2u);
  EXPECT_EQ(line.criteria.dateRanges[0], TStartEndDate(QDate(2024, 3, 1), QDate(2024, 2, 1), TDateType::dtUpdate));
  EXPECT_EQ(line.criteria.dateRanges[1], TStartEndDate(QDate(2020, 1, 1), QDate(2020, 12, 31), TDateType::dtCreate));
  ASSERT_TRUE(line.searchFolder.has_value());
  EXPECT_EQ(line.searchFolder->path, "Photos/2019");
  EXPECT_EQ(line.criteria.folder, TFolderScope::SelectedFolderAndSubfolders);

  const TCommandLine byId = TCommandLine::Parse(args("search|r|--folder-id|4|--not-deleted|--min-size|7"));
  EXPECT_EQ(byId.searchFolder->id, 4);
  EXPECT_EQ(byId.criteria.folder, TFolderScope::SelectedFolder);
  EXPECT_EQ(byId.criteria.deleted, TDeletedFilter::NotDeletedFiles);
  EXPECT_EQ(byId.criteria.minSizeUnit, TSizeUnit::Byte);
  EXPECT_TRUE(byId.criteria.maxSizeText.isEmpty());

  // An empty text adds no entry, as an empty edit adds none: the name group stays off.
  EXPECT_FALSE(TCommandLine::Parse(args("search|r|--include|")).criteria.useName);
}

TEST(TReportCommandMain, UsageErrorsAndHelp) {
  std::ostringstream out, err;
  EXPECT_EQ(TReportCommand::Main(args("ls|r|a|b"), out, err), TReportCommand::UsageError);
  EXPECT_TRUE(out.str().empty());
  EXPECT_EQ(err.str().rfind("kestrel-report: too many arguments for ls", 0), 0u) << err.str();
  EXPECT_NE(err.str().find(TReportCommand::UsageText()), std::string::npos);

  std::ostringstream helpOut, helpErr;
  EXPECT_EQ(TReportCommand::Main(args("search|--help|r"), helpOut, helpErr), TReportCommand::Success);
  EXPECT_EQ(helpOut.str(), TReportCommand::HelpText());
  EXPECT_TRUE(helpErr.str().empty());
}

// The command line stores a comment as the viewer stores its comment box.
TEST(TReportCommand, CommentLinesAreSeparatedByCrLf) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"one line", "one line"},
      {"a\nb", "a\r\nb"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n\nc", "a\rb\r\n\r\nc"},  // a carriage return alone stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommentToStore(c.typed), c.stored) << c.typed;
}
