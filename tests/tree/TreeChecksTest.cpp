// The tree decides no tick: a click asks its handler for a state by the
// click rule, and only what the handler writes back is shown.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "TNamedTree.h"
#include "tree/TTreeModel.h"

namespace {

// R
// +- A
// |  +- A1
// |  +- af (hidden)
// +- B
class TreeChecks : public ::testing::Test {
protected:
  TreeChecks() {
    fNamed.Add("", "R");
    fNamed.Add("R", "A");
    fNamed.Add("A", "A1");
    fNamed.Add("A", "af", true);
    fNamed.Add("R", "B");
    Tree().SetOnCheckClick([this](TTreeNode* aNode, TCheckState aNewState) {
      fAsked.push_back({aNode, aNewState});
      if (fAnswer) fAnswer(aNode, aNewState);
    });
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  TTreeNode* N(const char* aName) { return fNamed[aName]; }
  std::string States() const { return fNamed.States(kOrder); }

  const QStringList kOrder{"R", "A", "A1", "af", "B"};
  TNamedTree fNamed;
  std::vector<std::pair<TTreeNode*, TCheckState>> fAsked;
  std::function<void(TTreeNode*, TCheckState)> fAnswer;
};

struct TClickCase {
  char Before;
  char Asked;
};

void PrintTo(const TClickCase& aCase, std::ostream* aOut) { *aOut << aCase.Before << " -> " << aCase.Asked; }

class TreeClick : public TreeChecks, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(TreeClick, AsksByTheClickRuleAndChangesNothingItself) {
  Tree().WriteCheckState(N("A"), StateOf(GetParam().Before));
  const std::string before = States();
  Tree().ClickCheck(N("A"));
  ASSERT_EQ(fAsked.size(), 1u);
  EXPECT_EQ(fAsked[0].first, N("A"));
  EXPECT_EQ(StateChar(fAsked[0].second), GetParam().Asked);
  // Neither the node nor its parent or children follow on their own.
  EXPECT_EQ(States(), before);
}

INSTANTIATE_TEST_SUITE_P(Rule, TreeClick,
                         ::testing::Values(TClickCase{'-', 'x'}, TClickCase{'?', 'x'}, TClickCase{'x', '-'}));

TEST_F(TreeChecks, WhatTheHandlerWritesIsShownRowByRow) {
  TTreeModel model(Tree());
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  fAnswer = [this](TTreeNode* aNode, TCheckState aNewState) {
    Tree().WriteCheckState(aNode, aNewState);
    Tree().WriteCheckState(N("af"), aNewState);  // hidden: no row to announce
    Tree().WriteCheckState(N("R"), TCheckState::csMixedNormal);
  };
  EXPECT_TRUE(model.setData(model.IndexOf(N("A1")), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(States(), "?-xx-");
  EXPECT_EQ(changed.count(), 2);  // A1 and R
  // Writing what a node shows already announces nothing.
  changed.clear();
  Tree().WriteCheckState(N("A1"), TCheckState::csCheckedNormal);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(TreeChecks, AHandlerThatThrowsLeavesEveryState) {
  Tree().WriteCheckState(N("B"), TCheckState::csCheckedNormal);
  fAnswer = [](TTreeNode*, TCheckState) { throw std::runtime_error("disk full"); };
  EXPECT_THROW(Tree().ClickCheck(N("B")), std::runtime_error);
  EXPECT_EQ(States(), "----x");
}

TEST(TreeChecksWithoutHandler, AClickChangesNothing) {
  TNamedTree named;
  named.Add("", "R");
  named.Tree().ClickCheck(named["R"]);
  EXPECT_EQ(named.States({"R"}), "-");
}

}  // namespace
