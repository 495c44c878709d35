// The tree behind real views: clicks and Space on check boxes, the view
// helper's hooks, and its expansion, focus and sort-indicator sync.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "TNamedTree.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

namespace {

// A view that can tell where the delegate puts a row's check box.
template <class TView>
class TProbe : public TView {
public:
  using TView::TView;

  QPoint CheckBoxCenter(const QModelIndex& aIndex) {
    QStyleOptionViewItem option;
    this->initViewItemOption(&option);
    option.rect = this->visualRect(aIndex);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return this->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).center();
  }

  void ShowAndWait() {
    this->resize(400, 300);
    this->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
  }
};

// P with children c and d; E alone.
class TreeView : public ::testing::Test {
protected:
  TreeView() {
    fNamed.Add("", "P");
    fNamed.Add("P", "c");
    fNamed.Add("P", "d");
    fNamed.Add("", "E");
    // A store that takes every tick: the asked state is written back.
    Tree().SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) {
      fLog.push_back("checking " + fNamed.NameOf(aNode).toStdString());
      Tree().WriteCheckState(aNode, aState);
    });
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }

  TNamedTree fNamed;
  std::vector<std::string> fLog;
};

// What every view of a tree does, whether it is a tree or a flat list.
template <class TView>
class AnyTreeView : public TreeView {};
using TViews = ::testing::Types<TTreeView, TListView>;
TYPED_TEST_SUITE(AnyTreeView, TViews);

struct TClickCase {
  char Before;
  char After;
};

void PrintTo(const TClickCase& aCase, std::ostream* aOut) { *aOut << aCase.Before << " -> " << aCase.After; }

class TreeViewClick : public TreeView, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(TreeViewClick, MouseClickOnTheBoxFollowsTheClickRule) {
  TTreeModel model(Tree());
  TProbe<QTreeView> view;
  view.setModel(&model);
  view.expandAll();
  view.ShowAndWait();
  Tree().WriteCheckState(fNamed["c"], StateOf(GetParam().Before));
  const QModelIndex c = model.IndexOf(fNamed["c"]);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CheckBoxCenter(c));
  EXPECT_EQ(StateChar(fNamed["c"]->CheckState()), GetParam().After);
  EXPECT_EQ(fLog, std::vector<std::string>{"checking c"});
  // Only what the handler wrote: the parent is the store's business.
  EXPECT_EQ(StateChar(fNamed["P"]->CheckState()), '-');
  EXPECT_EQ(c.data(Qt::CheckStateRole).toInt(), GetParam().After == 'x' ? int(Qt::Checked) : int(Qt::Unchecked));
}

INSTANTIATE_TEST_SUITE_P(Rule, TreeViewClick,
                         ::testing::Values(TClickCase{'-', 'x'}, TClickCase{'?', 'x'}, TClickCase{'x', '-'}));

TEST_F(TreeView, SpaceOnTheCurrentRowOfAPlainView) {
  TTreeModel model(Tree());
  TProbe<QTreeView> view;
  view.setModel(&model);
  view.expandAll();
  view.ShowAndWait();
  Tree().WriteCheckState(fNamed["d"], TCheckState::csMixedNormal);
  view.setCurrentIndex(model.IndexOf(fNamed["d"]));
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(fNamed["d"]->CheckState(), TCheckState::csCheckedNormal);
  EXPECT_EQ(fLog, std::vector<std::string>{"checking d"});
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(fNamed["d"]->CheckState(), TCheckState::csUncheckedNormal);
}

TYPED_TEST(AnyTreeView, HelperTogglesWithSpaceInAnyColumnAfterItsKeyHook) {
  this->Tree().SetColumns({{"Name"}, {"Key"}, {"Other"}});
  TProbe<TypeParam> view(this->Tree());
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.ShowAndWait();
  view.SetOnKeyDown([&](QKeyEvent* aEvent) { this->fLog.push_back("key " + std::to_string(aEvent->key())); });
  view.setCurrentIndex(view.Model().IndexOf(this->fNamed["E"], 2));
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(this->fNamed["E"]->CheckState(), TCheckState::csCheckedNormal);
  EXPECT_EQ(this->fLog, (std::vector<std::string>{"key 32", "checking E"}));
}

TYPED_TEST(AnyTreeView, MouseDownHookRunsBeforeTheCheckChange) {
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  view.SetOnMouseDown([&](QMouseEvent*, TTreeNode* aNode) {
    this->fLog.push_back("down " + this->fNamed.NameOf(aNode).toStdString());
  });
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CheckBoxCenter(view.Model().IndexOf(this->fNamed["E"])));
  EXPECT_EQ(this->fLog, (std::vector<std::string>{"down E", "checking E"}));
  EXPECT_EQ(this->fNamed["E"]->CheckState(), TCheckState::csCheckedNormal);
}

TYPED_TEST(AnyTreeView, FocusFollowsBothWays) {
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  std::vector<TTreeNode*> focused;
  this->Tree().SetOnFocusChanged([&](TTreeNode* aNode) { focused.push_back(aNode); });

  this->Tree().SetFocusedNode(this->fNamed["E"]);
  EXPECT_EQ(view.Model().NodeOf(view.currentIndex()), this->fNamed["E"]);

  const QRect pRow = view.visualRect(view.Model().IndexOf(this->fNamed["P"]));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(pRow.right() - 5, pRow.center().y()));
  EXPECT_EQ(this->Tree().FocusedNode(), this->fNamed["P"]);
  EXPECT_EQ(focused, (std::vector<TTreeNode*>{this->fNamed["E"], this->fNamed["P"]}));
  EXPECT_TRUE(this->fLog.empty());  // a click beside the box does not tick
}

TYPED_TEST(AnyTreeView, RefusedFocusChangePutsTheCurrentRowBack) {
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  this->Tree().SetFocusedNode(this->fNamed["E"]);
  this->Tree().SetOnFocusChanging([](TTreeNode*, TTreeNode*, bool& aAllowed) { aAllowed = false; });
  view.setCurrentIndex(view.Model().IndexOf(this->fNamed["P"]));
  QCoreApplication::processEvents();
  EXPECT_EQ(this->Tree().FocusedNode(), this->fNamed["E"]);
  EXPECT_EQ(view.Model().NodeOf(view.currentIndex()), this->fNamed["E"]);
}

TEST_F(TreeView, ExpansionFollowsBothWays) {
  TProbe<TTreeView> view(Tree());
  view.ShowAndWait();
  int expanding = 0;
  Tree().SetOnExpanding([&](TTreeNode*, bool&) { ++expanding; });
  const QModelIndex p = view.Model().IndexOf(fNamed["P"]);

  EXPECT_TRUE(Tree().SetExpanded(fNamed["P"], true));
  EXPECT_TRUE(view.isExpanded(p));
  EXPECT_EQ(expanding, 1);

  view.collapse(p);
  EXPECT_FALSE(fNamed["P"]->IsExpanded());
  // Every expansion by the view asks the tree again.
  view.expand(p);
  EXPECT_EQ(expanding, 2);
  EXPECT_TRUE(fNamed["P"]->IsExpanded());
}

TEST_F(TreeView, LazyChildrenAreLoadedWhenTheViewExpands) {
  TProbe<TTreeView> view(Tree());
  view.ShowAndWait();
  Tree().SetHasChildren(fNamed["E"], true);
  Tree().SetOnExpanding([&](TTreeNode* aNode, bool&) {
    TVirtualTree::TUpdateGuard update(Tree());
    if (aNode->ChildCount() == 0) {
      fNamed.Add("E", "e1");
      fNamed.Add("E", "e2", true);
    }
  });
  const QModelIndex e = view.Model().IndexOf(fNamed["E"]);
  view.expand(e);
  EXPECT_TRUE(view.isExpanded(e));
  EXPECT_EQ(view.Model().rowCount(e), 1);
  EXPECT_TRUE(view.visualRect(view.Model().IndexOf(fNamed["e1"])).isValid());
}

TEST_F(TreeView, RefusedExpansionCollapsesTheRowAgain) {
  TProbe<TTreeView> view(Tree());
  view.ShowAndWait();
  Tree().SetHasChildren(fNamed["E"], true);
  Tree().SetOnExpanding([](TTreeNode*, bool& aAllowed) { aAllowed = false; });
  const QModelIndex e = view.Model().IndexOf(fNamed["E"]);
  view.expand(e);
  QCoreApplication::processEvents();
  EXPECT_FALSE(view.isExpanded(e));
  EXPECT_FALSE(fNamed["E"]->IsExpanded());
}

TYPED_TEST(AnyTreeView, HeaderClickHookAndSortIndicator) {
  this->Tree().SetColumns({{"Name", 120}, {"Key", 90}});
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  EXPECT_FALSE(view.header()->isHidden());
  EXPECT_EQ(view.header()->sectionSize(0), 120);
  std::vector<int> clicked;
  view.SetOnHeaderClick([&](int aColumn) { clicked.push_back(aColumn); });
  QHeaderView* header = view.header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  EXPECT_EQ(clicked, std::vector<int>{1});
  // The header does not sort by itself.
  EXPECT_EQ(this->Tree().SortColumn(), -1);

  this->Tree().SetSortState(1, TSortDirection::sdDescending);
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  this->Tree().SetSortState(-1, TSortDirection::sdAscending);
  EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(TreeView, FolderTreeHasNoHeader) {
  TTreeView view(Tree());
  EXPECT_TRUE(view.isHeaderHidden());
  EXPECT_TRUE(view.uniformRowHeights());
  EXPECT_FALSE(view.isSortingEnabled());
}

TYPED_TEST(AnyTreeView, UpdateModeStopsTheHelpersRepaint) {
  TypeParam view(this->Tree());
  {
    TVirtualTree::TUpdateGuard update(this->Tree());
    EXPECT_FALSE(view.updatesEnabled());
  }
  EXPECT_TRUE(view.updatesEnabled());
}

TYPED_TEST(AnyTreeView, MarksArePaintedAfterTheRow) {
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  std::vector<TTreeNode*> painted;
  this->Tree().SetOnAfterItemPaint([&](QPainter& aPainter, TTreeNode* aNode, const QRect& aRect) {
    painted.push_back(aNode);
    aPainter.fillRect(aRect.left(), aRect.top(), 2, 2, Qt::red);
  });
  view.grab();
  EXPECT_NE(std::find(painted.begin(), painted.end(), this->fNamed["E"]), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), this->fNamed["P"]), painted.end());
}

TYPED_TEST(AnyTreeView, RemovingTheFocusedRowLeavesNoCurrentRow) {
  TProbe<TypeParam> view(this->Tree());
  view.ShowAndWait();
  this->Tree().SetExpanded(this->fNamed["P"], true);
  this->Tree().SetFocusedNode(this->fNamed["c"]);
  int focusEvents = 0;
  this->Tree().SetOnFocusChanging([&](TTreeNode*, TTreeNode*, bool&) { ++focusEvents; });
  this->Tree().DeleteNode(this->fNamed["c"]);
  EXPECT_EQ(this->Tree().FocusedNode(), nullptr);
  EXPECT_FALSE(view.currentIndex().isValid());
  EXPECT_EQ(focusEvents, 0);
}

}  // namespace
