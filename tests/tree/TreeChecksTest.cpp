// Check states set through the tree (events, tri-state tracking), written
// directly, by the click rule, and with the check events detached.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TNamedTree.h"

namespace {

// R
// +- A
// |  +- A1
// |  |  +- a11 (hidden)
// |  |  +- a12 (hidden)
// |  +- A2
// |  +- af (hidden)
// +- B
//    +- B1
class TreeChecks : public ::testing::Test {
protected:
  TreeChecks() {
    fNamed.Add("", "R");
    fNamed.Add("R", "A");
    fNamed.Add("A", "A1");
    fNamed.Add("A1", "a11", true);
    fNamed.Add("A1", "a12", true);
    fNamed.Add("A", "A2");
    fNamed.Add("A", "af", true);
    fNamed.Add("R", "B");
    fNamed.Add("B", "B1");
    Tree().SetOnChecking([this](TTreeNode* aNode, TCheckState& aNewState, bool& aAllowed) {
      fChecking.push_back({aNode, aNewState});
      if (fCheckingHook) fCheckingHook(aNode, aNewState, aAllowed);
    });
    Tree().SetOnChecked([this](TTreeNode* aNode) { fChecked.push_back(aNode); });
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  TTreeNode* N(const char* aName) { return fNamed[aName]; }
  std::string States() const { return fNamed.States(kOrder); }
  void Preset(const std::string& aStates) {
    for (int i = 0; i < kOrder.size(); ++i) Tree().WriteCheckState(fNamed[kOrder[i]], StateOf(aStates[size_t(i)]));
  }

  const QStringList kOrder{"R", "A", "A1", "a11", "a12", "A2", "af", "B", "B1"};
  TNamedTree fNamed;
  std::vector<std::pair<TTreeNode*, TCheckState>> fChecking;
  std::vector<TTreeNode*> fChecked;
  TVirtualTree::TCheckingEvent fCheckingHook;
};

struct TTrackingCase {
  const char* Name;
  std::string Preset;  // written directly first, in the order R A A1 a11 a12 A2 af B B1
  const char* Target;
  char State;
  std::string Expected;
};

void PrintTo(const TTrackingCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TreeTracking : public TreeChecks, public ::testing::WithParamInterface<TTrackingCase> {};

TEST_P(TreeTracking, SetThroughTree) {
  const TTrackingCase& c = GetParam();
  Preset(c.Preset);
  Tree().SetCheckState(N(c.Target), StateOf(c.State));
  EXPECT_EQ(States(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeTracking,
    ::testing::Values(TTrackingCase{"CheckRootReachesHiddenDescendants", "---------", "R", 'x', "xxxxxxxxx"},
                      TTrackingCase{"UncheckRootClearsEverything", "xxxxxxxxx", "R", '-', "---------"},
                      TTrackingCase{"HiddenLeafMakesAncestorsMixed", "---------", "a11", 'x', "???x-----"},
                      TTrackingCase{"CheckedFolderCarriesDown", "---------", "A1", 'x', "??xxx----"},
                      TTrackingCase{"LastHiddenChildCompletesParent", "--xxxx---", "af", 'x', "?xxxxxx--"},
                      TTrackingCase{"UncheckedHiddenChildKeepsParentMixed", "xxxxxxxxx", "af", '-', "??xxxx-xx"},
                      TTrackingCase{"MixedDoesNotGoDown", "xxxxxxxxx", "A1", '?', "???xxxxxx"},
                      TTrackingCase{"OnlyChildDecidesParent", "---------", "B1", 'x', "?------xx"},
                      TTrackingCase{"AllUncheckedMakesAncestorsUnchecked", "x------xx", "B1", '-', "---------"},
                      // Ancestors are computed from the children's states as they stand;
                      // B was never recomputed after B1 was written directly.
                      TTrackingCase{"AncestorsUseStoredSiblingStates", "--------x", "A", 'x', "?xxxxxx-x"},
                      TTrackingCase{"SameStateChangesNothing", "--------x", "B1", 'x', "--------x"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(TreeHiddenSubtree, StateReachesChildrenOfHiddenNodes) {
  TNamedTree named;
  named.Add("", "X");
  named.Add("X", "H", true);
  named.Add("H", "h1");
  named.Add("H", "h2", true);
  named.Tree().SetCheckState(named["X"], TCheckState::csCheckedNormal);
  EXPECT_EQ(named.States({"X", "H", "h1", "h2"}), "xxxx");
  // And back up through the hidden node.
  named.Tree().SetCheckState(named["h2"], TCheckState::csUncheckedNormal);
  EXPECT_EQ(named.States({"X", "H", "h1", "h2"}), "??x-");
}

TEST_F(TreeChecks, TrackedNodesChangeWithoutEvents) {
  EXPECT_TRUE(Tree().SetCheckState(N("A1"), TCheckState::csCheckedNormal));
  ASSERT_EQ(fChecking.size(), 1u);
  EXPECT_EQ(fChecking[0].first, N("A1"));
  EXPECT_EQ(fChecking[0].second, TCheckState::csCheckedNormal);
  EXPECT_EQ(fChecked, std::vector<TTreeNode*>{N("A1")});
  EXPECT_EQ(States(), "??xxx----");
}

TEST_F(TreeChecks, CheckedEventSeesTheFinishedTracking) {
  std::string seen;
  Tree().SetOnChecked([&](TTreeNode*) { seen = States(); });
  Tree().SetCheckState(N("B1"), TCheckState::csCheckedNormal);
  EXPECT_EQ(seen, "?------xx");
}

TEST_F(TreeChecks, DirectWriteChangesThatNodeOnly) {
  Tree().WriteCheckState(N("a11"), TCheckState::csCheckedNormal);
  Tree().WriteCheckState(N("A"), TCheckState::csCheckedNormal);
  EXPECT_EQ(States(), "-x-x-----");
  EXPECT_TRUE(fChecking.empty());
  EXPECT_TRUE(fChecked.empty());
  // A later change through the tree counts the directly written sibling.
  Tree().SetCheckState(N("a12"), TCheckState::csCheckedNormal);
  EXPECT_EQ(States(), "??xxx----");
}

TEST_F(TreeChecks, CheckingEventRefuses) {
  fCheckingHook = [](TTreeNode*, TCheckState&, bool& aAllowed) { aAllowed = false; };
  EXPECT_FALSE(Tree().SetCheckState(N("A"), TCheckState::csCheckedNormal));
  EXPECT_EQ(States(), "---------");
  EXPECT_EQ(fChecking.size(), 1u);
  EXPECT_TRUE(fChecked.empty());
}

TEST_F(TreeChecks, CheckingEventChangesTheState) {
  fCheckingHook = [](TTreeNode*, TCheckState& aNewState, bool&) { aNewState = TCheckState::csMixedNormal; };
  Preset("xxxxxxxxx");
  EXPECT_TRUE(Tree().SetCheckState(N("A1"), TCheckState::csUncheckedNormal));
  EXPECT_EQ(States(), "???xxxxxx");
  EXPECT_EQ(fChecked, std::vector<TTreeNode*>{N("A1")});
}

TEST_F(TreeChecks, CheckingEventThatThrowsChangesNothing) {
  fCheckingHook = [](TTreeNode*, TCheckState&, bool&) { throw std::runtime_error("store failed"); };
  EXPECT_THROW(Tree().SetCheckState(N("A"), TCheckState::csCheckedNormal), std::runtime_error);
  EXPECT_EQ(States(), "---------");
  EXPECT_TRUE(fChecked.empty());
}

TEST_F(TreeChecks, SameStateRunsNoEvent) {
  Tree().WriteCheckState(N("B1"), TCheckState::csCheckedNormal);
  EXPECT_FALSE(Tree().SetCheckState(N("B1"), TCheckState::csCheckedNormal));
  EXPECT_TRUE(fChecking.empty());
  EXPECT_TRUE(fChecked.empty());
}

TEST_F(TreeChecks, TrackingOffChangesOnlyTheNode) {
  Tree().SetTristateTracking(false);
  Tree().SetCheckState(N("A"), TCheckState::csCheckedNormal);
  EXPECT_EQ(States(), "-x-------");
  EXPECT_EQ(fChecked.size(), 1u);
}

struct TClickCase {
  char Before;
  char After;
};

void PrintTo(const TClickCase& aCase, std::ostream* aOut) { *aOut << aCase.Before << " -> " << aCase.After; }

class TreeClick : public TreeChecks, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(TreeClick, FollowsTheClickRuleThroughTheTree) {
  Tree().WriteCheckState(N("B1"), StateOf(GetParam().Before));
  EXPECT_TRUE(Tree().ClickCheck(N("B1")));
  EXPECT_EQ(StateChar(N("B1")->CheckState()), GetParam().After);
  ASSERT_EQ(fChecking.size(), 1u);
  EXPECT_EQ(StateChar(fChecking[0].second), GetParam().After);
  EXPECT_EQ(fChecked.size(), 1u);
  // Tracking ran: B follows its only child.
  EXPECT_EQ(StateChar(N("B")->CheckState()), GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Rule, TreeClick,
                         ::testing::Values(TClickCase{'-', 'x'}, TClickCase{'?', 'x'}, TClickCase{'x', '-'}));

struct TDetachCase {
  TVirtualTree::TCheckEvents Events;
  bool CheckingRuns;
  bool CheckedRuns;
};

void PrintTo(const TDetachCase& aCase, std::ostream* aOut) { *aOut << "events " << int(aCase.Events); }

class TreeDetach : public TreeChecks, public ::testing::WithParamInterface<TDetachCase> {};

TEST_P(TreeDetach, GuardDetachesAndRestores) {
  {
    TVirtualTree::TDetachGuard guard(Tree(), GetParam().Events);
    Tree().SetCheckState(N("A"), TCheckState::csCheckedNormal);
    EXPECT_EQ(fChecking.size(), GetParam().CheckingRuns ? 1u : 0u);
    EXPECT_EQ(fChecked.size(), GetParam().CheckedRuns ? 1u : 0u);
    // Tracking does not depend on the events.
    EXPECT_EQ(States(), "?xxxxxx--");
  }
  fChecking.clear();
  fChecked.clear();
  Tree().SetCheckState(N("B"), TCheckState::csCheckedNormal);
  EXPECT_EQ(fChecking.size(), 1u);
  EXPECT_EQ(fChecked.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Events, TreeDetach,
                         ::testing::Values(TDetachCase{TVirtualTree::TCheckEvents::Checking, false, true},
                                           TDetachCase{TVirtualTree::TCheckEvents::Checked, true, false},
                                           TDetachCase{TVirtualTree::TCheckEvents::Both, false, false}));

TEST_F(TreeChecks, GuardRestoresThePreviousAttachment) {
  Tree().SetCheckingAttached(false);
  {
    TVirtualTree::TDetachGuard guard(Tree(), TVirtualTree::TCheckEvents::Both);
    { TVirtualTree::TDetachGuard inner(Tree(), TVirtualTree::TCheckEvents::Checked); }
    EXPECT_FALSE(Tree().IsCheckedAttached());
  }
  EXPECT_FALSE(Tree().IsCheckingAttached());
  EXPECT_TRUE(Tree().IsCheckedAttached());
}

TEST_F(TreeChecks, GuardReattachesWhenAnErrorLeavesTheScope) {
  try {
    TVirtualTree::TDetachGuard guard(Tree(), TVirtualTree::TCheckEvents::Both);
    throw std::runtime_error("handler failed");
  } catch (const std::runtime_error&) {
    // Expected: what counts is the state the guard left.
  }
  EXPECT_TRUE(Tree().IsCheckingAttached());
  EXPECT_TRUE(Tree().IsCheckedAttached());
}

TEST_F(TreeChecks, HandlerMayDetachAndReplaceItselfWhileRunning) {
  // Like a handler that sees the user's click on a "select all" node: it
  // detaches itself, and a later handler attaches it again.
  auto calls = std::make_shared<int>(0);
  Tree().SetOnChecking([this, calls](TTreeNode*, TCheckState&, bool&) {
    Tree().SetCheckingAttached(false);
    Tree().SetOnChecking(nullptr);  // destroys the stored handler
    ++*calls;                       // the running copy is still alive
  });
  Tree().SetCheckState(N("A"), TCheckState::csCheckedNormal);
  EXPECT_EQ(*calls, 1);
  EXPECT_FALSE(Tree().IsCheckingAttached());
  Tree().SetCheckState(N("B"), TCheckState::csCheckedNormal);
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(States(), "xxxxxxxxx");
}

TEST_F(TreeChecks, CheckedEventMaySetAnotherTreeThroughItsOwnEvents) {
  // The file list's handler mirrors a tick into the folder tree.
  TNamedTree other;
  other.Add("", "F");
  other.Add("F", "f1");
  other.Add("F", "f2");
  int otherChecked = 0;
  other.Tree().SetOnChecked([&](TTreeNode*) { ++otherChecked; });
  Tree().SetOnChecking([&](TTreeNode*, TCheckState& aNewState, bool&) {
    TVirtualTree::TDetachGuard guard(other.Tree(), TVirtualTree::TCheckEvents::Both);
    other.Tree().SetCheckState(other["f1"], aNewState);
  });
  Tree().SetCheckState(N("B1"), TCheckState::csCheckedNormal);
  EXPECT_EQ(other.States({"F", "f1", "f2"}), "?x-");
  EXPECT_EQ(otherChecked, 0);
  EXPECT_TRUE(other.Tree().IsCheckedAttached());
}

TEST_F(TreeChecks, UpdateModeDoesNotChangeTracking) {
  TVirtualTree::TUpdateGuard update(Tree());
  Tree().SetCheckState(N("A1"), TCheckState::csCheckedNormal);
  EXPECT_EQ(States(), "??xxx----");
  EXPECT_EQ(fChecked.size(), 1u);
}

}  // namespace

// Leaves: children without a node that count for their parent's state.
// T { F { S, 3 leaves }, G, L { 2 leaves } }
class TreeLeaves : public ::testing::Test {
protected:
  TreeLeaves() {
    fNamed.Add("", "T");
    fNamed.Add("T", "F");
    fNamed.Add("F", "S");
    fNamed.Add("T", "G");
    fNamed.Add("T", "L");
    Tree().AddLeaves(fNamed["F"], 3, TCheckState::csUncheckedNormal);
    Tree().AddLeaves(fNamed["L"], 2, TCheckState::csUncheckedNormal);
    Tree().SetOnChecking([this](TTreeNode* aNode, TCheckState&, bool&) { fChecking.push_back(aNode); });
  }
  TVirtualTree& Tree() { return fNamed.Tree(); }
  std::string States() const { return fNamed.States({"T", "F", "S", "G", "L"}); }
  std::string Leaves(const char* aParent) {
    const TVirtualTree::TLeafCounts counts = Tree().LeafCounts(fNamed[aParent]);
    return std::to_string(counts.Count) + "/" + std::to_string(counts.Checked) + "/" + std::to_string(counts.Mixed);
  }
  void Leaf(const char* aParent, char aFrom, char aTo) {
    Tree().ChangeLeafState(fNamed[aParent], StateOf(aFrom), StateOf(aTo));
  }

  TNamedTree fNamed;
  std::vector<TTreeNode*> fChecking;
};

TEST_F(TreeLeaves, CountWithTheChildNodesBothWays) {
  EXPECT_EQ(Leaves("F"), "3/0/0");
  Leaf("F", '-', 'x');
  EXPECT_EQ(States(), "??---");
  EXPECT_EQ(Leaves("F"), "3/1/0");
  Leaf("F", '-', 'x');
  Leaf("F", '-', 'x');
  EXPECT_EQ(States(), "??---") << "the subfolder is still unticked";
  Tree().SetCheckState(fNamed["S"], TCheckState::csCheckedNormal);
  EXPECT_EQ(States(), "?xx--");

  // Carried down from above, a state reaches the leaves too.
  Tree().SetCheckState(fNamed["T"], TCheckState::csCheckedNormal);
  EXPECT_EQ(Leaves("F"), "3/3/0");
  EXPECT_EQ(Leaves("L"), "2/2/0");
  Tree().SetCheckState(fNamed["F"], TCheckState::csUncheckedNormal);
  EXPECT_EQ(Leaves("F"), "3/0/0");
  EXPECT_EQ(States(), "?--xx");

  // A parent of leaves alone; a mixed leaf makes it mixed.
  Leaf("L", 'x', '-');
  EXPECT_EQ(States(), "?--x?");
  Leaf("L", 'x', '?');
  EXPECT_EQ(Leaves("L"), "2/0/1");
  EXPECT_EQ(States(), "?--x?");
  Leaf("L", '?', '-');
  EXPECT_EQ(States(), "?--x-");
  EXPECT_EQ(fChecking.size(), 3u) << "leaves run no events; the three node changes did";
}

TEST_F(TreeLeaves, CountsStayWithinTheLeavesThereAre) {
  // No leaf is checked or mixed: such a change has nothing to take from.
  Leaf("F", 'x', '-');
  Leaf("F", '?', 'x');
  EXPECT_EQ(Leaves("F"), "3/0/0");
  EXPECT_EQ(States(), "-----");
  for (int i = 0; i < 5; ++i) Leaf("F", '-', 'x');
  EXPECT_EQ(Leaves("F"), "3/3/0") << "no more leaves to tick than there are";

  Tree().SetTristateTracking(false);
  Leaf("L", '-', 'x');
  EXPECT_EQ(Leaves("L"), "2/1/0");
  EXPECT_EQ(fNamed["L"]->CheckState(), TCheckState::csUncheckedNormal) << "tracking off: counts only";
}
