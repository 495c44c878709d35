// The tick rule through the real window: random reports, random sequences of
// what a user does (clicks on boxes in both views, opening folders, quick
// searches and "Select all", comments, closing and opening the report), and
// after every step the report keeps the rule and both views show every
// loaded item's effective tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <random>
#include <sstream>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"
#include "report/TSQLiteDatabase.h"
#include "tests/marks/TickRuleCheck.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

// One user's session on one random report.
class TSession {
public:
  // Members are initialised in the order they are declared, so fRandom is seeded before
  // RandomDrive draws from it. The report must be on disk before Open.
  TSession(unsigned aSeed, const QString& aPath) : fRandom(aSeed), fDrive(RandomDrive(fRandom)), fPath(aPath) {
    WriteReport(fPath, fDrive.rows);
    Open();
  }
  ~TSession() {
    if (fForm) fForm->close();
  }

  // One random step; what it did goes to the log. Ticks fill aTicked (the
  // items clicked) and aNewState.
  void Step(std::vector<qint64>& aTicked, S& aNewState) {
    // Out of 100 throws, 30 open a folder, 25 click in the folder tree, 25 click in the file list,
    // 8 search, 6 comment and 6 reopen. A step that finds nothing to click returns with aTicked
    // empty, and the caller then expects unchanged ticks.
    const int dice = std::uniform_int_distribution<int>(0, 99)(fRandom);
    if (dice < 30) {
      const qint64 folder = AnyFolder();
      Log("open folder " + std::to_string(folder));
      ASSERT_TRUE(fForm->FocusFolderPath(fDrive.PathOf(folder)));
    } else if (dice < 55) {
      // The box of the focused folder or of a folder beside it.
      TTreeNode* focused = fForm->FolderTree().FocusedNode();
      TTreeNode* node = focused;
      // Half the time the click goes to a child of the focused folder's parent, which may turn out
      // to be the focused folder again. The parent has at least that one child, so the range is
      // not empty.
      if (focused && focused->Parent() && std::bernoulli_distribution(0.5)(fRandom)) {
        TTreeNode* parent = focused->Parent();
        node = parent->Child(std::uniform_int_distribution<quint32>(0, parent->ChildCount() - 1)(fRandom));
      }
      if (!node || !node->Entry()) return;
      aTicked = {node->Entry()->id};
      // Read before the click, which changes the state. A checked box becomes unchecked; an
      // unchecked or mixed one becomes checked.
      aNewState = node->CheckState() == kCh ? kUn : kCh;
      Log("click the box of folder " + std::to_string(aTicked[0]) + " in the folder tree");
      ASSERT_TRUE(ClickCheckBox(Part<TTreeView>(*fForm, "tv_FolderTree"), node));
    } else if (dice < 80) {
      TTreeNode* root = fForm->FilesTree().Root();
      // The draw below needs at least one row, as its upper bound is the row count less one.
      if (!root || root->ChildCount() == 0) return;
      TTreeNode* node = root->Child(std::uniform_int_distribution<quint32>(0, root->ChildCount() - 1)(fRandom));
      // In a search the top row is "Select all", so about 60 percent of these clicks go down to
      // one of its results and the rest stay on the row itself.
      if (fForm->SearchPages().Shown() && node->ChildCount() > 0 && std::bernoulli_distribution(0.6)(fRandom))
        node = node->Child(std::uniform_int_distribution<quint32>(0, node->ChildCount() - 1)(fRandom));
      if (!node->Entry()) return;
      aNewState = node->CheckState() == kCh ? kUn : kCh;
      if (fForm->SearchPages().Shown() && node->Entry()->id == TMainForm::GetSearchID()) {
        if (node->ChildCount() == 0) return;  // a search that found nothing
        // "Select all" is no item of the drive, so the items ticked are the results on the shown
        // page. Matches on pages not yet fetched are not counted as ticked.
        for (TTreeNode* result : node->Children()) aTicked.push_back(result->Entry()->id);
        Log("click \"Select all\"");
      } else {
        aTicked = {node->Entry()->id};
        Log("click the box of " + std::to_string(aTicked[0]) + " in the file list");
      }
      ASSERT_TRUE(ClickCheckBox(Part<TListView>(*fForm, "tv_FilesTree"), node));
    } else if (dice < 88) {
      const QString pattern = QStringLiteral("*n%1*").arg(std::uniform_int_distribution<int>(1, 9)(fRandom));
      Log("quick search " + pattern.toStdString());
      // Keyboard focus takes effect in the active window, so the form is activated before the
      // field gets the focus.
      QApplication::setActiveWindow(fForm.get());
      Part<QLineEdit>(*fForm, "edit_Search")->setFocus(Qt::OtherFocusReason);
      // Text left from an earlier search would otherwise stand before the new pattern.
      Part<QLineEdit>(*fForm, "edit_Search")->clear();
      QTest::keyClicks(Part<QLineEdit>(*fForm, "edit_Search"), pattern);
      QTest::keyClick(Part<QLineEdit>(*fForm, "edit_Search"), Qt::Key_Return);
    } else if (dice < 94) {
      Log("comment the focused folder");
      QApplication::setActiveWindow(fForm.get());
      Part<QPlainTextEdit>(*fForm, "mem_Comments")->setFocus(Qt::MouseFocusReason);
      QTest::keyClicks(Part<QPlainTextEdit>(*fForm, "mem_Comments"), "x");
      // Moving the focus away ends the typing as a user would. aTicked stays empty, so the test
      // demands that a comment changes no tick.
      Part<TTreeView>(*fForm, "tv_FolderTree")->setFocus(Qt::MouseFocusReason);
    } else {
      Log("close and open again");
      ASSERT_TRUE(fForm->close());
      // Destroys the old form before Open builds the next. Assigning the new one directly would
      // keep both alive on the same report for a moment.
      fForm.reset();
      Open();
    }
  }

  // What the views show that differs from the effective ticks, if anything.
  std::optional<std::string> ViewProblem(const std::map<qint64, S>& aTicks) {
    std::ostringstream out;
    // Walks down from the root with a stack instead of recursion. Entries without a node in the
    // folder tree are passed over, but their child folders are still visited.
    std::vector<TDirectoryList*> pending{fForm->RootEntry()};
    while (!pending.empty()) {
      TDirectoryList* entry = pending.back();
      pending.pop_back();
      if (entry->NodeInFoldTr() && entry->NodeInFoldTr()->CheckState() != aTicks.at(entry->id)) {
        out << "the folder tree shows " << entry->id << " " << TickName(entry->NodeInFoldTr()->CheckState());
        return out.str();
      }
      if (const TDirectoryChildren* children = entry->ChildrenIfAny())
        for (const auto& child : *children)
          if (child->isFolder) pending.push_back(child.get());
    }
    TTreeNode* root = fForm->FilesTree().Root();
    std::vector<TTreeNode*> rows(root->Children().begin(), root->Children().end());
    // While a search is shown the first row is "Select all". It is set aside and its children
    // become the rows to compare, since aTicks knows drive items and not this row.
    const TTreeNode* selectAll = fForm->SearchPages().Shown() && !rows.empty() ? rows[0] : nullptr;
    if (selectAll) rows.assign(selectAll->Children().begin(), selectAll->Children().end());
    size_t checked = 0, mixed = 0;
    for (TTreeNode* row : rows) {
      const S expected = aTicks.at(row->Entry()->id);
      if (row->CheckState() != expected) {
        out << "the file list shows " << row->Entry()->id << " " << TickName(row->CheckState());
        return out.str();
      }
      checked += expected == kCh ? 1 : 0;
      mixed += expected == kMix ? 1 : 0;
    }
    // "Select all" sums up its page: checked when every result is, unchecked
    // when none is ticked or mixed, else mixed.
    const S page = !rows.empty() && checked == rows.size() ? kCh : checked == 0 && mixed == 0 ? kUn : kMix;
    if (selectAll && selectAll->CheckState() != page) {
      out << "\"Select all\" shows " << TickName(selectAll->CheckState()) << ", not " << TickName(page);
      return out.str();
    }
    return std::nullopt;
  }

  TReportSession& Report() { return *fForm->Report(); }
  QStringList& Messages() { return fMessages.Log(); }
  TSQLiteConnection& DB() { return Report().DB(); }
  const TDrive& Drive() const { return fDrive; }
  std::string Done() const { return fLog.str(); }

private:
  // A failed ASSERT_TRUE returns from the function, which gtest allows in void functions but not
  // in constructors, so the check lives here.
  void Open() {
    fForm = std::make_unique<TOpenedMainForm>(fMessages, fPath);
    fForm->resize(1200, 900);
    ASSERT_TRUE(fForm->IsReportOpen()) << fMessages.Log().join("|").toStdString();
  }
  qint64 AnyFolder() {
    return fDrive.folders[std::uniform_int_distribution<size_t>(0, fDrive.folders.size() - 1)(fRandom)];
  }
  void Log(const std::string& aWhat) { fLog << "\n  " << aWhat; }

  std::mt19937 fRandom;
  TDrive fDrive;
  QString fPath;
  // Declared before fForm and thus destroyed after it, so the log outlives the form that was given
  // it.
  TMessages fMessages{TMessages::TMode::Unattended};
  std::unique_ptr<TMainForm> fForm;
  std::ostringstream fLog;
};

TEST(TickRuleInTheWindow, HoldsAfterEveryStepOfRandomSessions) {
  // Fixed seeds make a failing session repeatable with the same standard library; the seed and the
  // log of steps are printed with each failure.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // Declared before the session, so the form is closed before the directory goes.
    TTestDir dir;
    TSession session(seed, dir.Path("disk.orcarep"));
    std::map<qint64, S> ticks = EffectiveTicks(session.DB(), session.Drive());
    for (int step = 0; step < 100; ++step) {
      std::vector<qint64> ticked;
      S newState = kUn;
      session.Step(ticked, newState);
      // A failed assertion in Step leaves Step alone, so the test has to look for it here and
      // stop.
      if (::testing::Test::HasFatalFailure()) FAIL() << "seed " << seed << ":" << session.Done();
      const std::map<qint64, S> after = EffectiveTicks(session.DB(), session.Drive());
      std::optional<std::string> problem = TickProblem(session.Report(), session.Drive(), after);
      if (!problem) problem = session.ViewProblem(after);
      for (const auto& [id, before] : ticks) {
        if (problem) break;
        bool below = false, above = false;
        // Items below a clicked one must take the new state. Those above it are not compared here,
        // as their ticks follow from what lies below them, and the rest must keep their state. The
        // id -1 is the whole drive: it is above each item, and a click on it reaches them all. If
        // folder 5 is clicked, a file inside it changes, its parent folder is skipped and a folder
        // beside it stays as it was.
        for (const qint64 item : ticked) {
          below = below || item == -1 || (id != -1 && session.Drive().IsBelow(id, item));
          above = above || id == -1 || (item != -1 && session.Drive().IsBelow(item, id));
        }
        const S expected = below ? newState : before;
        if (!above && after.at(id) != expected)
          problem = "item " + std::to_string(id) + " shows " + TickName(after.at(id)) + ", not " + TickName(expected);
      }
      if (problem) FAIL() << "seed " << seed << ", step " << step << ": " << *problem << "\nafter:" << session.Done();
      // The next step is judged against this state, not against the one at the start.
      ticks = after;
    }
    EXPECT_TRUE(session.Messages().isEmpty()) << session.Messages().join("|").toStdString();
  }
}
}  // namespace
