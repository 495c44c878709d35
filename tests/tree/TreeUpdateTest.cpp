// Update mode: nesting, batched row announcements, no repaint, and the sort
// that follows an update which added nodes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeView>
#include <vector>

#include "TNamedTree.h"
#include "tree/TTreeModel.h"

namespace {

class TreeUpdate : public ::testing::Test {
protected:
  TreeUpdate() {
    fNamed.Add("", "T0");
    fNamed.Add("T0", "c0");
    fNamed.Add("", "T1");
    fInserted.clear();
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  QModelIndex Index(const char* aName) { return fModel.IndexOf(fNamed[aName]); }

  TNamedTree fNamed;
  TTreeModel fModel{fNamed.Tree()};
  QSignalSpy fInserted{&fModel, &QAbstractItemModel::rowsInserted};
  QSignalSpy fReset{&fModel, &QAbstractItemModel::modelReset};
};

TEST_F(TreeUpdate, NestedUpdateAnnouncesOneRangePerParentAtTheEnd) {
  Tree().BeginUpdate();
  fNamed.Add("", "N1");
  {
    TVirtualTree::TUpdateGuard inner(Tree());
    std::vector<TVirtualTree::TNewNode> batch(2);
    for (TTreeNode* node : Tree().AddChildren(fNamed["T0"], batch)) fNamed.Name(node, "batch");
    fNamed.Add("N1", "n1a");
  }
  fNamed.Add("", "N2");
  fNamed.Add("T0", "c3");
  fNamed.Add("T0", "hiddenChild", true);

  EXPECT_EQ(fInserted.count(), 0);
  EXPECT_EQ(fModel.rowCount(), 2);
  EXPECT_EQ(fModel.rowCount(Index("T0")), 1);
  EXPECT_FALSE(Index("N1").isValid());

  Tree().EndUpdate();
  ASSERT_EQ(fInserted.count(), 2);
  // Parents come before their children; the top level first.
  EXPECT_EQ(fInserted[0][0].value<QModelIndex>(), QModelIndex());
  EXPECT_EQ(fInserted[0][1].toInt(), 2);
  EXPECT_EQ(fInserted[0][2].toInt(), 3);
  EXPECT_EQ(fInserted[1][0].value<QModelIndex>(), Index("T0"));
  EXPECT_EQ(fInserted[1][1].toInt(), 1);
  EXPECT_EQ(fInserted[1][2].toInt(), 3);
  // A new node's children came with it.
  EXPECT_EQ(fModel.rowCount(Index("N1")), 1);
  EXPECT_EQ(fModel.rowCount(Index("T0")), 4);
  EXPECT_EQ(fReset.count(), 0);
}

TEST_F(TreeUpdate, BatchOutsideUpdateIsOneRange) {
  std::vector<TVirtualTree::TNewNode> batch(3);
  batch[1].Hidden = true;
  Tree().AddChildren(fNamed["T1"], batch);
  ASSERT_EQ(fInserted.count(), 1);
  EXPECT_EQ(fInserted[0][0].value<QModelIndex>(), Index("T1"));
  EXPECT_EQ(fInserted[0][1].toInt(), 0);
  EXPECT_EQ(fInserted[0][2].toInt(), 1);
}

TEST_F(TreeUpdate, HiddenOnlyBatchAnnouncesNothing) {
  std::vector<TVirtualTree::TNewNode> batch(3);
  for (auto& n : batch) n.Hidden = true;
  Tree().AddChildren(fNamed["T1"], batch);
  EXPECT_EQ(fInserted.count(), 0);
  EXPECT_EQ(fNamed["T1"]->ChildCount(), 3u);
}

TEST_F(TreeUpdate, ViewDoesNotRepaintWhileUpdating) {
  QTreeView view;
  Tree().AttachView(&view);
  ASSERT_TRUE(view.updatesEnabled());
  Tree().BeginUpdate();
  EXPECT_FALSE(view.updatesEnabled());
  Tree().BeginUpdate();
  Tree().EndUpdate();
  EXPECT_FALSE(view.updatesEnabled());
  EXPECT_TRUE(Tree().IsUpdating());
  Tree().EndUpdate();
  EXPECT_TRUE(view.updatesEnabled());
  EXPECT_FALSE(Tree().IsUpdating());
}

TEST_F(TreeUpdate, ExpansionAndCurrentRowSurvive) {
  QTreeView view;
  view.setModel(&fModel);
  view.expand(Index("T0"));
  view.setCurrentIndex(Index("c0"));
  {
    TVirtualTree::TUpdateGuard update(Tree());
    for (int i = 0; i < 5; ++i) fNamed.Add("T0", QString("t0-%1").arg(i));
    fNamed.Add("", "N");
  }
  EXPECT_EQ(fReset.count(), 0);
  EXPECT_TRUE(view.isExpanded(Index("T0")));
  EXPECT_EQ(view.currentIndex(), Index("c0"));
  EXPECT_EQ(fModel.rowCount(Index("T0")), 6);
}

TEST_F(TreeUpdate, CheckChangesAreAnnouncedAtTheEnd) {
  QSignalSpy changed(&fModel, &QAbstractItemModel::dataChanged);
  {
    TVirtualTree::TUpdateGuard update(Tree());
    Tree().WriteCheckState(fNamed["T0"], TCheckState::csCheckedNormal);
    Tree().WriteCheckState(fNamed["T1"], TCheckState::csCheckedNormal);
    Tree().WriteCheckState(fNamed["c0"], TCheckState::csCheckedNormal);
    EXPECT_EQ(changed.count(), 0);
  }
  // One range per parent: the top level (T0 and T1) and T0's child.
  ASSERT_EQ(changed.count(), 2);
  for (const auto& args : changed) {
    EXPECT_EQ(args[2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    EXPECT_EQ(args[0].value<QModelIndex>().column(), 0);
  }
}

// ---- Sorting again after an update

class TreeResort : public ::testing::Test {
protected:
  TreeResort() {
    Tree().SetSortAfterUpdate(true);
    Tree().SetSortState(1, TSortDirection::sdAscending);
    fNamed.Add("", "k1", false, 1);
    fNamed.Add("", "k3", false, 3);
    fInserted.clear();
    fLayout.clear();
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  QString Order() { return fNamed.ChildNames(nullptr); }

  TNamedTree fNamed;
  TTreeModel fModel{fNamed.Tree()};
  QSignalSpy fLayout{&fModel, &QAbstractItemModel::layoutChanged};
  QSignalSpy fInserted{&fModel, &QAbstractItemModel::rowsInserted};
};

TEST_F(TreeResort, SortedAgainWhenTheOutermostUpdateEnds) {
  Tree().BeginUpdate();
  {
    TVirtualTree::TUpdateGuard inner(Tree());
    fNamed.Add("", "k2", false, 2);
  }
  fNamed.Add("", "k0", false, 0);
  EXPECT_EQ(Order(), "k1 k3 k2 k0");
  Tree().EndUpdate();
  EXPECT_EQ(Order(), "k0 k1 k2 k3");
  EXPECT_EQ(fLayout.count(), 1);
  // The model's rows follow the sorted order.
  EXPECT_EQ(fModel.index(0, 0).data().toString(), "k0");
  EXPECT_EQ(fModel.index(3, 0).data().toString(), "k3");
}

TEST_F(TreeResort, DescendingDirection) {
  Tree().SetSortState(1, TSortDirection::sdDescending);
  {
    TVirtualTree::TUpdateGuard update(Tree());
    fNamed.Add("", "k2", false, 2);
  }
  EXPECT_EQ(Order(), "k3 k2 k1");
}

TEST_F(TreeResort, NotSortedWhenNothingWasAdded) {
  fNamed.Add("", "k0", false, 0);  // outside update mode: stays last
  {
    TVirtualTree::TUpdateGuard update(Tree());
    Tree().WriteCheckState(fNamed["k1"], TCheckState::csCheckedNormal);
  }
  EXPECT_EQ(Order(), "k1 k3 k0");
  EXPECT_EQ(fLayout.count(), 0);
}

TEST_F(TreeResort, NotSortedWithoutSortAfterUpdate) {
  Tree().SetSortAfterUpdate(false);
  {
    TVirtualTree::TUpdateGuard update(Tree());
    fNamed.Add("", "k0", false, 0);
  }
  EXPECT_EQ(Order(), "k1 k3 k0");
}

TEST_F(TreeResort, NoSortColumnKeepsTheLoadOrder) {
  Tree().SetSortState(-1, TSortDirection::sdAscending);
  {
    TVirtualTree::TUpdateGuard update(Tree());
    fNamed.Add("", "k0", false, 0);
  }
  EXPECT_EQ(Order(), "k1 k3 k0");
}

TEST_F(TreeResort, RefilledListIsInsertedSortedWithoutLayoutChange) {
  {
    TVirtualTree::TUpdateGuard update(Tree());
    Tree().Clear();
    fNamed.Add("", "k2", false, 2);
    fNamed.Add("", "k0", false, 0);
    fNamed.Add("", "k1", false, 1);
  }
  EXPECT_EQ(Order(), "k0 k1 k2");
  EXPECT_EQ(fLayout.count(), 0);
  ASSERT_EQ(fInserted.count(), 1);
  EXPECT_EQ(fModel.index(0, 0).data().toString(), "k0");
  EXPECT_EQ(fModel.index(2, 0).data().toString(), "k2");
}

TEST_F(TreeResort, UpdateEndsEvenWhenTheSortThrows) {
  QTreeView view;
  Tree().AttachView(&view);
  Tree().SetOnCompareNodes([](TTreeNode*, TTreeNode*, int) -> int { throw std::runtime_error("compare failed"); });
  Tree().BeginUpdate();
  fNamed.Add("", "k0", false, 0);
  EXPECT_THROW(Tree().EndUpdate(), std::runtime_error);
  EXPECT_FALSE(Tree().IsUpdating());
  EXPECT_TRUE(view.updatesEnabled());
  // The added row was still announced, in load order.
  EXPECT_EQ(fModel.rowCount(), 3);
  EXPECT_EQ(Order(), "k1 k3 k0");
}

}  // namespace
