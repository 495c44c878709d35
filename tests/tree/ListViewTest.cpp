// The flat list view: which rows it shows and where, and how clicks, keys,
// selection and tree changes find the right row without any per-row record.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "TNamedTree.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeNode.h"

namespace {

class ListView : public ::testing::Test {
protected:
  // A, P (expanded: c, d), E, Q (expanded: q1), Z; the keys sort them backwards.
  ListView() {
    Tree().SetColumns({{"Name", 150}, {"Key", 80}, {"Other", 80}});
    fNamed.Add("", "A", false, 5);
    fNamed.Add("", "P", false, 4);
    fNamed.Add("P", "c");
    fNamed.Add("P", "d");
    fNamed.Add("", "E", false, 3);
    fNamed.Add("", "Q", false, 2);
    fNamed.Add("Q", "q1");
    fNamed.Add("", "Z", false, 1);
    Tree().SetExpanded(fNamed["P"], true);
    Tree().SetExpanded(fNamed["Q"], true);
    // A store that takes every tick: the asked state is written back.
    Tree().SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { Tree().WriteCheckState(aNode, aState); });
    fView = std::make_unique<TListView>(Tree());
    fView->resize(500, 400);
    fView->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fView.get()));
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  TListView& View() { return *fView; }
  QModelIndex IndexOf(const QString& aName, int aColumn = 0) { return View().Model().IndexOf(fNamed[aName], aColumn); }

  // The names of the shown rows, top to bottom, checked against every way
  // the view maps between rows, indexes and points.
  QStringList Shown() {
    QStringList names;
    for (int row = 0; row < View().ShownRowCount(); ++row) {
      const QModelIndex index = View().IndexAtShownRow(row);
      const QString name = fNamed.NameOf(View().Model().NodeOf(index));
      names << name;
      EXPECT_EQ(View().ShownRowOf(index), row) << name.toStdString();
      const QRect rect = View().visualRect(index.siblingAtColumn(1));
      if (!View().viewport()->rect().contains(rect.center())) continue;
      EXPECT_EQ(View().indexAt(rect.center()), index.siblingAtColumn(1)) << name.toStdString();
      EXPECT_EQ(View().visualRect(index).top(), rect.top());
    }
    EXPECT_FALSE(View().IndexAtShownRow(View().ShownRowCount()).isValid());
    return names;
  }

  QStringList SelectedNames() {
    QStringList names;
    for (const QModelIndex& index : View().selectionModel()->selectedRows())
      names << fNamed.NameOf(View().Model().NodeOf(index));
    names.sort();
    return names;
  }

  QPoint CheckBoxCenter(const QModelIndex& aIndex) {
    QStyleOptionViewItem option;
    option.initFrom(&View());
    option.rect = View().visualRect(aIndex);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return View().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &View()).center();
  }

  TNamedTree fNamed;
  std::unique_ptr<TListView> fView;
};

TEST_F(ListView, ShowsTopRowsEachFollowedByTheChildrenOfExpandedOnes) {
  EXPECT_EQ(Shown(), QStringList({"A", "P", "c", "d", "E", "Q", "q1", "Z"}));
  // Rows follow each other with one height, all at the same indentation.
  const QRect a = View().visualRect(IndexOf("A"));
  const QRect c = View().visualRect(IndexOf("c"));
  EXPECT_EQ(c.top(), a.top() + 2 * a.height());
  EXPECT_EQ(c.left(), a.left());
  EXPECT_EQ(View().visualRect(IndexOf("A", 1)).left(), View().header()->sectionViewportPosition(1));

  Tree().SetExpanded(fNamed["P"], false);
  EXPECT_EQ(Shown(), QStringList({"A", "P", "E", "Q", "q1", "Z"}));
  EXPECT_FALSE(View().visualRect(IndexOf("c")).isValid());
  EXPECT_EQ(View().ShownRowOf(IndexOf("c")), -1);
  Tree().SetExpanded(fNamed["P"], true);
  EXPECT_EQ(Shown(), QStringList({"A", "P", "c", "d", "E", "Q", "q1", "Z"}));
}

TEST_F(ListView, ChildrenStayUnderTheirParentThroughSortsAddsAndRemovals) {
  Tree().SetSortState(1, TSortDirection::sdAscending);
  Tree().SortTree();
  EXPECT_EQ(Shown(), QStringList({"Z", "Q", "q1", "E", "P", "c", "d", "A"}));

  Tree().DeleteNode(fNamed["E"]);
  EXPECT_EQ(Shown(), QStringList({"Z", "Q", "q1", "P", "c", "d", "A"}));
  fNamed.Add("P", "e");
  fNamed.Add("", "B");
  EXPECT_EQ(Shown(), QStringList({"Z", "Q", "q1", "P", "c", "d", "e", "A", "B"}));
  Tree().DeleteNode(fNamed["Q"]);
  EXPECT_EQ(Shown(), QStringList({"Z", "P", "c", "d", "e", "A", "B"}));

  // A top-level row expanded before a view is made shows its children there too.
  fNamed.Add("Z", "z1");
  Tree().SetExpanded(fNamed["Z"], true);
  EXPECT_EQ(Shown(), QStringList({"Z", "z1", "P", "c", "d", "e", "A", "B"}));
  TListView other(Tree());
  EXPECT_EQ(other.ShownRowCount(), 8);
  EXPECT_EQ(other.Model().NodeOf(other.IndexAtShownRow(1)), fNamed["z1"]);
}

TEST_F(ListView, ClicksReachTheRowUnderTheMouse) {
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, CheckBoxCenter(IndexOf("q1")));
  EXPECT_EQ(fNamed["q1"]->CheckState(), TCheckState::csCheckedNormal);
  EXPECT_EQ(fNamed["Q"]->CheckState(), TCheckState::csUncheckedNormal) << "the parent is the store's business";

  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(IndexOf("d", 2)).center());
  EXPECT_EQ(Tree().FocusedNode(), fNamed["d"]);
  EXPECT_EQ(fNamed["d"]->CheckState(), TCheckState::csUncheckedNormal) << "a click beside the box does not tick";
  EXPECT_EQ(View().NodeAt(View().visualRect(IndexOf("Z")).center()), fNamed["Z"]);
  const QPoint below(10, View().visualRect(IndexOf("Z")).bottom() + 5);
  EXPECT_EQ(View().NodeAt(below), nullptr);
}

TEST_F(ListView, SelectionAndKeysRunAcrossParents) {
  View().setSelectionMode(QAbstractItemView::ExtendedSelection);
  View().setFocus();
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(IndexOf("A", 1)).center());
  QTest::mouseClick(View().viewport(), Qt::LeftButton, Qt::ShiftModifier, View().visualRect(IndexOf("q1", 1)).center());
  EXPECT_EQ(SelectedNames(), QStringList({"A", "E", "P", "Q", "c", "d", "q1"}));

  QTest::keyClick(View().viewport(), Qt::Key_End);
  EXPECT_EQ(Tree().FocusedNode(), fNamed["Z"]);
  QTest::keyClick(View().viewport(), Qt::Key_Up);
  EXPECT_EQ(Tree().FocusedNode(), fNamed["q1"]);
  QTest::keyClick(View().viewport(), Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(View().viewport(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(Tree().FocusedNode(), fNamed["E"]);
  EXPECT_EQ(SelectedNames(), QStringList({"E", "Q", "q1"}));
  QTest::keyClick(View().viewport(), Qt::Key_Home);
  EXPECT_EQ(Tree().FocusedNode(), fNamed["A"]);
  EXPECT_EQ(SelectedNames(), QStringList({"A"}));
  EXPECT_EQ(View().selectionModel()->selectedIndexes().size(), 3) << "rows are selected whole";
  QTest::keyClick(View().viewport(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), QStringList({"A", "E", "P", "Q", "Z", "c", "d", "q1"}));
}

TEST_F(ListView, LongListsScrollToTheRowAndFindItAgain) {
  for (int i = 0; i < 5000; ++i) fNamed.Add("Q", QStringLiteral("n%1").arg(i));
  EXPECT_EQ(View().ShownRowCount(), 5008);
  const QModelIndex far = IndexOf("n4000");
  EXPECT_FALSE(View().viewport()->rect().contains(View().visualRect(far).center()));
  View().scrollTo(far);
  const QRect rect = View().visualRect(far);
  EXPECT_TRUE(View().viewport()->rect().contains(rect));
  EXPECT_EQ(View().indexAt(rect.center()), far);
  EXPECT_EQ(View().verticalScrollBar()->value(),
            View().ShownRowOf(far) * rect.height() + rect.height() - View().viewport()->height());
  // The bottom of the scroll range shows the last row at the bottom.
  View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum());
  const QRect last = View().visualRect(IndexOf("Z"));
  EXPECT_EQ(last.bottom(), View().viewport()->height() - 1);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(IndexOf("n4999", 1)).center());
  EXPECT_EQ(Tree().FocusedNode(), fNamed["n4999"]);
}

}  // namespace

// A screen reader reads the shown rows as a table: cell texts, column titles,
// check boxes and selection, following the rows as they change.
TEST_F(ListView, ScreenReadersReadTheShownRowsAndCells) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&View());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  QAccessibleTableInterface* rows = table->tableInterface();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rowCount(), 8);
  EXPECT_EQ(rows->columnCount(), 3);
  EXPECT_EQ(table->childCount(), 24);
  EXPECT_EQ(rows->columnDescription(1), "Key");

  const QStringList shown = Shown();
  for (int row = 0; row < rows->rowCount(); ++row) {
    QAccessibleInterface* cell = rows->cellAt(row, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), shown[row]);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
    EXPECT_EQ(table->indexOfChild(cell), row * 3);
    EXPECT_EQ(table->child(row * 3), cell) << "the same interface each time";
    EXPECT_EQ(cell->parent(), table);
    EXPECT_TRUE(cell->state().checkable);
  }
  EXPECT_EQ(rows->cellAt(3, 1)->text(QAccessible::Name), QString::number(fNamed.KeyOf(fNamed[shown[3]])));
  EXPECT_EQ(rows->cellAt(8, 0), nullptr);

  // Selection and ticks as the user makes them.
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(IndexOf("E", 1)).center());
  const int rowOfE = int(shown.indexOf("E"));
  EXPECT_EQ(rows->selectedRows(), QList<int>{rowOfE});
  EXPECT_TRUE(rows->cellAt(rowOfE, 2)->state().selected);
  EXPECT_FALSE(rows->cellAt(0, 0)->state().selected);
  EXPECT_FALSE(rows->cellAt(rowOfE, 0)->state().checked);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, CheckBoxCenter(IndexOf("E")));
  EXPECT_TRUE(rows->cellAt(rowOfE, 0)->state().checked);
  const QRect cellRect = rows->cellAt(rowOfE, 1)->rect();
  EXPECT_EQ(table->childAt(cellRect.center().x(), cellRect.center().y()), rows->cellAt(rowOfE, 1));

  // Rows going away: the table follows, with fresh cells.
  Tree().SetExpanded(fNamed["P"], false);
  EXPECT_EQ(rows->rowCount(), 6);
  EXPECT_EQ(rows->cellAt(2, 0)->text(QAccessible::Name), Shown()[2]);
}
