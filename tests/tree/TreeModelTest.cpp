// The item-model adapter: rows are the visible children, roles come from the
// tree, check changes go through the tree, and Qt's model tester accepts it
// while the tree changes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TNamedTree.h"
#include "tree/TTreeModel.h"

namespace {

// P: v0 h1(hidden) v2 h3(hidden) v4; Q: (nothing)
class TreeModel : public ::testing::Test {
protected:
  TreeModel() {
    fNamed.Add("", "P");
    fNamed.Add("P", "v0");
    fNamed.Add("P", "h1", true);
    fNamed.Add("P", "v2");
    fNamed.Add("P", "h3", true);
    fNamed.Add("P", "v4");
    fNamed.Add("h1", "under-hidden");
    fNamed.Add("", "Q");
  }

  TVirtualTree& Tree() { return fNamed.Tree(); }
  QModelIndex Index(const char* aName, int aColumn = 0) { return fModel.IndexOf(fNamed[aName], aColumn); }
  QString Rows(const QModelIndex& aParent) {
    QStringList names;
    for (int row = 0; row < fModel.rowCount(aParent); ++row)
      names.append(fModel.index(row, 0, aParent).data().toString());
    return names.join(' ');
  }

  TNamedTree fNamed;
  TTreeModel fModel{fNamed.Tree()};
};

TEST_F(TreeModel, HiddenNodesAreNeverRows) {
  EXPECT_EQ(Rows(Index("P")), "v0 v2 v4");
  EXPECT_EQ(fNamed["P"]->ChildCount(), 5u);
  EXPECT_FALSE(Index("h1").isValid());
  EXPECT_FALSE(Index("under-hidden").isValid());
  EXPECT_EQ(Index("v4").row(), 2);
  EXPECT_EQ(fModel.parent(Index("v4")), Index("P"));
}

TEST_F(TreeModel, HidingAndShowingAreRowRemovalsAndInsertions) {
  QSignalSpy removed(&fModel, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&fModel, &QAbstractItemModel::rowsInserted);
  Tree().SetHidden(fNamed["v2"], true);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 1);
  EXPECT_EQ(Rows(Index("P")), "v0 v4");

  // A node comes back at its place among the visible siblings.
  Tree().SetHidden(fNamed["h3"], false);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(Rows(Index("P")), "v0 h3 v4");

  Tree().SetHidden(fNamed["h1"], false);
  Tree().SetHidden(fNamed["v2"], false);
  EXPECT_EQ(Rows(Index("P")), "v0 h1 v2 h3 v4");
  // A shown node brings its children along.
  EXPECT_EQ(Rows(Index("h1")), "under-hidden");
}

TEST_F(TreeModel, HasChildrenFlagOffersAnExpandButton) {
  EXPECT_FALSE(fModel.hasChildren(Index("Q")));
  Tree().SetHasChildren(fNamed["Q"], true);
  EXPECT_TRUE(fModel.hasChildren(Index("Q")));
  EXPECT_EQ(fModel.rowCount(Index("Q")), 0);

  // A folder with hidden children only loses its button with the flag.
  Tree().SetHasChildren(fNamed["v0"], true);
  fNamed.Add("v0", "file", true);
  QSignalSpy changed(&fModel, &QAbstractItemModel::dataChanged);
  Tree().SetHasChildren(fNamed["v0"], false);
  EXPECT_FALSE(fModel.hasChildren(Index("v0")));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), Index("v0"));
}

struct TRoleCase {
  TCheckState State;
  Qt::CheckState Expected;
};

void PrintTo(const TRoleCase& aCase, std::ostream* aOut) { *aOut << "state " << int(aCase.State); }

class TreeModelCheckRole : public TreeModel, public ::testing::WithParamInterface<TRoleCase> {};

TEST_P(TreeModelCheckRole, MapsTheNodeState) {
  Tree().WriteCheckState(fNamed["v0"], GetParam().State);
  EXPECT_EQ(Index("v0").data(Qt::CheckStateRole).toInt(), int(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(States, TreeModelCheckRole,
                         ::testing::Values(TRoleCase{TCheckState::csUncheckedNormal, Qt::Unchecked},
                                           TRoleCase{TCheckState::csCheckedNormal, Qt::Checked},
                                           TRoleCase{TCheckState::csMixedNormal, Qt::PartiallyChecked}));

TEST_F(TreeModel, CheckBoxOnlyInTheFirstColumnAndTwoStateForTheUser) {
  Tree().SetColumns({{"Name"}, {"Size"}});
  EXPECT_TRUE(fModel.flags(Index("P")) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(fModel.flags(Index("P")) & Qt::ItemIsUserTristate);
  EXPECT_FALSE(fModel.flags(Index("P", 1)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Index("P", 1).data(Qt::CheckStateRole).isValid());
}

TEST_F(TreeModel, SetDataAsksTheTreesHandler) {
  std::vector<std::pair<TTreeNode*, TCheckState>> asked;
  Tree().SetOnCheckClick([&](TTreeNode* aNode, TCheckState aState) { asked.emplace_back(aNode, aState); });
  EXPECT_TRUE(fModel.setData(Index("v2"), Qt::Checked, Qt::CheckStateRole));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, fNamed["v2"]);
  EXPECT_EQ(asked[0].second, TCheckState::csCheckedNormal);
  // Shown only once the handler writes it.
  EXPECT_EQ(Index("v2").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  EXPECT_FALSE(fModel.setData(Index("v2"), "text", Qt::DisplayRole));
}

TEST_F(TreeModel, FailingCheckHandlerReachesTheErrorEvent) {
  Tree().SetOnCheckClick([](TTreeNode*, TCheckState) { throw std::runtime_error("disk full"); });
  QString error;
  Tree().SetOnError([&](std::exception_ptr aError) {
    try {
      std::rethrow_exception(aError);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  EXPECT_FALSE(fModel.setData(Index("v2"), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(fNamed["v2"]->CheckState(), TCheckState::csUncheckedNormal);
}

TEST_F(TreeModel, TextAndImageComeFromTheEvents) {
  Tree().SetColumns({{"Name"}, {"Key", 80, Qt::AlignRight | Qt::AlignVCenter}});
  EXPECT_EQ(fModel.headerData(1, Qt::Horizontal).toString(), "Key");
  EXPECT_EQ(fModel.columnCount(), 2);
  EXPECT_EQ(Index("v2", 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(fModel.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter))
      << "titles stay clear of the next column's";
  EXPECT_FALSE(Index("v2").data(Qt::DecorationRole).isValid());
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  Tree().SetOnGetImage(
      [&](TTreeNode* aNode, int aColumn) { return aColumn == 0 && aNode == fNamed["v2"] ? QIcon(pixmap) : QIcon(); });
  EXPECT_TRUE(Index("v2").data(Qt::DecorationRole).value<QIcon>().availableSizes().contains(QSize(16, 16)));
  EXPECT_FALSE(Index("v2", 1).data(Qt::DecorationRole).isValid());
  Tree().SetOnGetText([](TTreeNode*, int) -> QString { throw std::runtime_error("bad row"); });
  EXPECT_EQ(Index("v2").data().toString(), "Error");
}

TEST_F(TreeModel, NoColumnsMeansOneColumnWithoutHeader) {
  EXPECT_EQ(fModel.columnCount(), 1);
  EXPECT_FALSE(fModel.headerData(0, Qt::Horizontal).isValid());
}

TEST_F(TreeModel, FetchMoreRunsTheExpandingEvent) {
  Tree().SetHasChildren(fNamed["Q"], true);
  int expanding = 0;
  Tree().SetOnExpanding([&](TTreeNode*, bool&) {
    ++expanding;
    TVirtualTree::TUpdateGuard update(Tree());
    fNamed.Add("Q", "q1");
    fNamed.Add("Q", "q2");
  });
  ASSERT_TRUE(fModel.canFetchMore(Index("Q")));
  fModel.fetchMore(Index("Q"));
  EXPECT_EQ(expanding, 1);
  EXPECT_TRUE(fNamed["Q"]->IsExpanded());
  EXPECT_FALSE(fModel.canFetchMore(Index("Q")));
  EXPECT_EQ(Rows(Index("Q")), "q1 q2");
}

TEST_F(TreeModel, RefusedExpansionLeavesTheNodeCollapsed) {
  Tree().SetHasChildren(fNamed["Q"], true);
  Tree().SetOnExpanding([](TTreeNode*, bool& aAllowed) { aAllowed = false; });
  fModel.fetchMore(Index("Q"));
  EXPECT_FALSE(fNamed["Q"]->IsExpanded());
  EXPECT_FALSE(Tree().SetExpanded(fNamed["Q"], true));
}

TEST_F(TreeModel, DeletingRenumbersTheRows) {
  QSignalSpy removed(&fModel, &QAbstractItemModel::rowsRemoved);
  Tree().DeleteNode(fNamed["v0"]);
  Tree().DeleteNode(fNamed["h3"]);
  EXPECT_EQ(removed.count(), 1);  // the hidden node was no row
  Tree().WriteCheckState(fNamed["v4"], TCheckState::csCheckedNormal);
  EXPECT_EQ(fModel.index(1, 0, Index("P")).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_EQ(Rows(Index("P")), "v2 v4");
  EXPECT_EQ(fNamed["v4"]->Index(), 2u);
}

TEST_F(TreeModel, DeletingTheFocusedSubtreeClearsTheFocusSilently) {
  int focusEvents = 0;
  Tree().SetFocusedNode(fNamed["v2"]);
  Tree().SetOnFocusChanged([&](TTreeNode*) { ++focusEvents; });
  const quint64 before = Tree().NodeCount();
  Tree().DeleteChildren(fNamed["P"]);
  EXPECT_EQ(Tree().FocusedNode(), nullptr);
  EXPECT_EQ(focusEvents, 0);
  EXPECT_EQ(Tree().NodeCount(), before - 6);
  EXPECT_EQ(fModel.rowCount(Index("P")), 0);
  Tree().Clear();
  EXPECT_EQ(Tree().NodeCount(), 0u);
  EXPECT_EQ(fModel.rowCount(), 0);
}

TEST_F(TreeModel, FocusChangingMayRefuse) {
  std::vector<std::pair<TTreeNode*, TTreeNode*>> changing;
  bool allow = false;
  Tree().SetOnFocusChanging([&](TTreeNode* aOld, TTreeNode* aNew, bool& aAllowed) {
    changing.emplace_back(aOld, aNew);
    aAllowed = allow;
  });
  TTreeNode* changed = nullptr;
  Tree().SetOnFocusChanged([&](TTreeNode* aNode) { changed = aNode; });
  EXPECT_FALSE(Tree().SetFocusedNode(fNamed["Q"]));
  EXPECT_EQ(Tree().FocusedNode(), nullptr);
  EXPECT_EQ(changed, nullptr);
  allow = true;
  EXPECT_TRUE(Tree().SetFocusedNode(fNamed["Q"]));
  EXPECT_EQ(changed, fNamed["Q"]);
  ASSERT_EQ(changing.size(), 2u);
  EXPECT_EQ(changing[1], std::make_pair(static_cast<TTreeNode*>(nullptr), fNamed["Q"]));
}

TEST_F(TreeModel, AcceptedByTheModelTester) {
  QAbstractItemModelTester tester(&fModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Tree().SetColumns({{"Name"}, {"Key"}});
  Tree().SetHasChildren(fNamed["Q"], true);
  Tree().SetOnExpanding([&](TTreeNode* aNode, bool&) {
    if (aNode == fNamed["Q"] && aNode->ChildCount() == 0) fNamed.Add("Q", "fetched");
  });
  {
    TVirtualTree::TUpdateGuard update(Tree());
    for (int i = 0; i < 20; ++i) fNamed.Add("P", QString("p%1").arg(i), i % 3 == 0, 20 - i);
    fNamed.Add("", "R");
    fNamed.Add("R", "r0");
    std::vector<TVirtualTree::TNewNode> batch(5);
    Tree().AddChildren(fNamed["r0"], batch);
  }
  Tree().SortChildren(fNamed["P"], 1, TSortDirection::sdAscending, true);
  Tree().SortChildren(nullptr, 0, TSortDirection::sdDescending);
  Tree().SetOnCheckClick([this](TTreeNode* aNode, TCheckState aState) { Tree().WriteCheckState(aNode, aState); });
  Tree().WriteCheckState(fNamed["P"], TCheckState::csCheckedNormal);
  Tree().ClickCheck(fNamed["p4"]);
  Tree().SetHidden(fNamed["p4"], true);
  Tree().SetHidden(fNamed["p3"], false);
  Tree().SetHasChildren(fNamed["v2"], true);
  fModel.fetchMore(Index("Q"));
  Tree().DeleteNode(fNamed["p7"]);
  Tree().DeleteChildren(fNamed["R"]);
  Tree().SetColumns({{"Name"}});
  Tree().Clear();
  fNamed.Add("", "again");
  EXPECT_EQ(fModel.rowCount(), 1);
}

TEST(TreeNodeSize, StaysCompact) {
  // A million file nodes must not cost more than 32 bytes each.
  EXPECT_LE(sizeof(TTreeNode), 32u);
}

TEST(TreeLarge, MillionChildrenInOneBatch) {
  TVirtualTree tree;
  TTreeModel model(tree);
  TTreeNode* folder = tree.AddChild(nullptr, nullptr);
  std::vector<TVirtualTree::TNewNode> batch(1'000'000);
  for (size_t i = 0; i < batch.size(); i += 3) batch[i].Hidden = true;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  const auto nodes = tree.AddChildren(folder, batch);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][2].toInt(), 666'665);
  const QModelIndex folderIndex = model.IndexOf(folder);
  EXPECT_EQ(model.rowCount(folderIndex), 666'666);
  // Node 999 998 is the last visible one (999 999 is hidden).
  EXPECT_EQ(model.IndexOf(nodes[999'998]).row(), 666'665);
  EXPECT_EQ(model.NodeOf(model.index(666'665, 0, folderIndex)), nodes[999'998]);
  EXPECT_EQ(model.NodeOf(model.index(1, 0, folderIndex)), nodes[2]);

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  tree.WriteCheckState(nodes[999'998], TCheckState::csCheckedNormal);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 666'665);
}

}  // namespace

// Rows leave the model whole, once each, in the order shown, headed by the
// column titles; each format keeps a cell's separators and quotes from
// breaking the table.
TEST(TreeModelRowsData, WholeRowsInShownOrderInThreeFormats) {
  TNamedTree named;
  named.Tree().SetColumns({TVirtualTree::TColumn("Name"), TVirtualTree::TColumn("Key")});
  named.Add("", "top", false, 7);
  named.Add("top", "a,b", false, 1);
  named.Add("top", "say \"hi\"", false, 2);
  named.Add("top", "hidden", true, 3);
  named.Add("", "tab\there", false, 4);
  named.Add("", "<b>&", false, 5);
  TTreeModel model(named.Tree());
  // Out of order, twice over and in both columns, a hidden node among them.
  const std::vector<TTreeNode*> picked{named["<b>&"],       named["say \"hi\""], named["top"],      named["a,b"],
                                       named["say \"hi\""], named["hidden"],     named["tab\there"]};
  std::unique_ptr<QMimeData> data(model.RowsMimeData(picked));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "Name\tKey\ntop\t7\na,b\t1\nsay \"hi\"\t2\ntab here\t4\n<b>&\t5\n");
  EXPECT_EQ(QString::fromUtf8(data->data("text/csv")),
            "Name,Key\r\ntop,7\r\n\"a,b\",1\r\n\"say \"\"hi\"\"\",2\r\ntab\there,4\r\n<b>&,5\r\n");
  const QString html = data->html();
  EXPECT_TRUE(html.contains("<tr><th>Name</th><th>Key</th></tr>")) << html.toStdString();
  EXPECT_TRUE(html.contains("<tr><td>&lt;b&gt;&amp;</td><td>5</td></tr>")) << html.toStdString();
  EXPECT_LT(html.indexOf("say &quot;hi&quot;"), html.indexOf("&lt;b&gt;")) << "rows in the order shown";

  // The same through the model's drag entry point, from the indexes of both columns.
  std::unique_ptr<QMimeData> dragged(
      model.mimeData({model.IndexOf(named["a,b"], 1), model.IndexOf(named["a,b"], 0), model.IndexOf(named["top"])}));
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->text(), "Name\tKey\ntop\t7\na,b\t1\n");
  EXPECT_TRUE(model.flags(model.IndexOf(named["top"], 1)).testFlag(Qt::ItemIsDragEnabled));
  EXPECT_EQ(model.RowsMimeData({named["hidden"]}), nullptr) << "no row, no data";

  // A tree without columns heads its one column with the title it was given.
  TNamedTree folders;
  folders.Tree().SetImplicitColumnTitle("Name");
  folders.Add("", "Docs");
  TTreeModel folderModel(folders.Tree());
  std::unique_ptr<QMimeData> folderData(folderModel.RowsMimeData({folders["Docs"]}));
  ASSERT_NE(folderData, nullptr);
  EXPECT_EQ(folderData->text(), "Name\nDocs\n");
}
