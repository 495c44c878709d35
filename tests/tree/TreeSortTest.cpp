// Stable sorting by the compare event, and what the model and a view keep
// across it.
#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTreeView>
#include <optional>
#include <stdexcept>

#include "TNamedTree.h"
#include "tree/TTreeModel.h"

namespace {

// Six top-level nodes a..f with keys 2 1 2 1 3 1.
class TreeSort : public ::testing::Test {
protected:
  TreeSort() {
    const int keys[] = {2, 1, 2, 1, 3, 1};
    for (int i = 0; i < 6; ++i) fNamed.Add("", QString(QChar('a' + i)), false, keys[i]);
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  QString Order(const TTreeNode* aParent = nullptr) { return fNamed.ChildNames(aParent); }
  QString Rows() {
    QStringList names;
    for (int row = 0; row < fModel.rowCount(); ++row) names.append(fModel.index(row, 0).data().toString());
    return names.join(' ');
  }

  TNamedTree fNamed;
  TTreeModel fModel{fNamed.Tree()};
};

struct TSortCase {
  const char* Name;
  int Column;
  TSortDirection Direction;
  const char* Expected;
};

void PrintTo(const TSortCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TreeSortOrder : public TreeSort, public ::testing::WithParamInterface<TSortCase> {};

TEST_P(TreeSortOrder, IsStable) {
  Tree().SortChildren(nullptr, GetParam().Column, GetParam().Direction);
  EXPECT_EQ(Order(), GetParam().Expected);
  EXPECT_EQ(Rows(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeSortOrder,
                         ::testing::Values(TSortCase{"KeysAscending", 1, TSortDirection::sdAscending, "b d f a c e"},
                                           // Equal keys keep their order in a descending sort too.
                                           TSortCase{"KeysDescending", 1, TSortDirection::sdDescending, "e a c b d f"},
                                           TSortCase{"NamesDescending", 0, TSortDirection::sdDescending, "f e d c b a"},
                                           TSortCase{"NoColumn", -1, TSortDirection::sdDescending, "a b c d e f"},
                                           // The compare event answers "equal" for this column.
                                           TSortCase{"ColumnWithoutOrder", 5, TSortDirection::sdDescending,
                                                     "a b c d e f"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(TreeSort, HiddenNodesAreSortedButNeverRows) {
  Tree().SetHidden(fNamed["b"], true);
  Tree().SetHidden(fNamed["e"], true);
  Tree().SortChildren(nullptr, 1, TSortDirection::sdAscending);
  EXPECT_EQ(Order(), "b d f a c e");
  EXPECT_EQ(Rows(), "d f a c");
  Tree().SetHidden(fNamed["e"], false);
  EXPECT_EQ(Rows(), "d f a c e");
}

TEST_F(TreeSort, PersistentIndexesFollowTheirNodes) {
  const QPersistentModelIndex c(fModel.IndexOf(fNamed["c"]));
  const QPersistentModelIndex e1(fModel.IndexOf(fNamed["e"], 1));
  ASSERT_EQ(c.row(), 2);
  QSignalSpy about(&fModel, &QAbstractItemModel::layoutAboutToBeChanged);
  QSignalSpy changed(&fModel, &QAbstractItemModel::layoutChanged);
  QSignalSpy removed(&fModel, &QAbstractItemModel::rowsRemoved);
  Tree().SortChildren(nullptr, 1, TSortDirection::sdAscending);
  EXPECT_EQ(about.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(c.row(), 4);
  EXPECT_EQ(fModel.NodeOf(c), fNamed["c"]);
  EXPECT_EQ(e1.row(), 5);
  EXPECT_EQ(e1.column(), 1);
}

TEST_F(TreeSort, ViewKeepsCurrentAndSelectedNodes) {
  QTreeView view;
  view.setModel(&fModel);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setCurrentIndex(fModel.IndexOf(fNamed["a"]));
  view.selectionModel()->select(fModel.IndexOf(fNamed["f"]), QItemSelectionModel::Select);
  Tree().SortChildren(nullptr, 1, TSortDirection::sdDescending);
  EXPECT_EQ(fModel.NodeOf(view.currentIndex()), fNamed["a"]);
  EXPECT_TRUE(view.selectionModel()->isSelected(fModel.IndexOf(fNamed["f"])));
  EXPECT_TRUE(view.selectionModel()->isSelected(fModel.IndexOf(fNamed["a"])));
  EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 2);
}

TEST_F(TreeSort, RecursiveSortReachesEveryLevel) {
  fNamed.Add("a", "a-z", false, 9);
  fNamed.Add("a", "a-y", false, 8);
  fNamed.Add("a-y", "y2", false, 2);
  fNamed.Add("a-y", "y1", false, 1);
  Tree().SortChildren(fNamed["a"], 1, TSortDirection::sdAscending);
  EXPECT_EQ(Order(fNamed["a"]), "a-y a-z");
  EXPECT_EQ(Order(fNamed["a-y"]), "y2 y1");
  EXPECT_EQ(Order(), "a b c d e f");

  Tree().SetSortState(1, TSortDirection::sdAscending);
  Tree().SortTree();
  EXPECT_EQ(Order(fNamed["a-y"]), "y1 y2");
  EXPECT_EQ(Order(), "b d f a c e");
}

// The before-sort event lets the compare event prepare its keys: it runs
// once for every parent that has something to sort, before that parent's
// first comparison.
TEST_F(TreeSort, BeforeSortRunsOncePerParentBeforeItsComparisons) {
  fNamed.Add("a", "a-z", false, 9);
  fNamed.Add("a", "a-y", false, 8);
  fNamed.Add("b", "only", false, 1);
  std::vector<const TTreeNode*> prepared;
  Tree().SetOnBeforeSort([&](TTreeNode* aParent, int aColumn) {
    EXPECT_EQ(aColumn, 1);
    prepared.push_back(aParent);
  });
  const TVirtualTree::TCompareNodesEvent compare = [&](TTreeNode* aLeft, TTreeNode* aRight, int) {
    EXPECT_FALSE(prepared.empty());
    const TTreeNode* parent = aLeft->Parent() ? aLeft->Parent() : Tree().Root();
    if (!prepared.empty()) {
      EXPECT_EQ(prepared.back(), parent) << "compared before its parent was prepared";
    }
    return fNamed.KeyOf(aLeft) - fNamed.KeyOf(aRight);
  };
  Tree().SetOnCompareNodes(compare);
  Tree().SortChildren(nullptr, 1, TSortDirection::sdAscending, true);
  EXPECT_EQ(prepared, (std::vector<const TTreeNode*>{Tree().Root(), fNamed["a"]}))
      << "b has one child: nothing to sort";
  EXPECT_EQ(Order(fNamed["a"]), "a-y a-z");
}

// Sort keys stand in for the compare event when every child has one, and give
// the same stable order; one child without a key sends the sort back to the
// compare event.
TEST_F(TreeSort, SortKeysGiveTheCompareOrder) {
  int compares = 0;
  Tree().SetOnCompareNodes([&](TTreeNode* aLeft, TTreeNode* aRight, int) {
    ++compares;
    return fNamed.KeyOf(aLeft) - fNamed.KeyOf(aRight);
  });
  const TTreeNode* withoutKey = nullptr;
  Tree().SetOnSortKey([&](TTreeNode* aNode, int aColumn) -> std::optional<qint64> {
    EXPECT_EQ(aColumn, 1);
    if (aNode == withoutKey) return std::nullopt;
    return fNamed.KeyOf(aNode);
  });
  Tree().SortChildren(nullptr, 1, TSortDirection::sdAscending);
  EXPECT_EQ(Order(), "b d f a c e");
  Tree().SortChildren(nullptr, 1, TSortDirection::sdDescending);
  EXPECT_EQ(Order(), "e a c b d f");
  EXPECT_EQ(compares, 0) << "keys for every child: no comparisons";

  withoutKey = fNamed["c"];
  Tree().SortChildren(nullptr, 1, TSortDirection::sdAscending);
  EXPECT_EQ(Order(), "b d f a c e");
  EXPECT_GT(compares, 0);
}

TEST_F(TreeSort, FailingCompareLeavesTheOrder) {
  int calls = 0;
  Tree().SetOnCompareNodes([&](TTreeNode*, TTreeNode*, int) -> int {
    if (++calls == 3) throw std::runtime_error("no text");
    return 1;
  });
  QSignalSpy about(&fModel, &QAbstractItemModel::layoutAboutToBeChanged);
  EXPECT_THROW(Tree().SortChildren(nullptr, 0, TSortDirection::sdAscending), std::runtime_error);
  EXPECT_EQ(Order(), "a b c d e f");
  EXPECT_EQ(about.count(), 0);
}

TEST_F(TreeSort, ModelSortStoresTheSortState) {
  fModel.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(Tree().SortColumn(), 1);
  EXPECT_EQ(Tree().SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(Rows(), "e a c b d f");
}

}  // namespace
