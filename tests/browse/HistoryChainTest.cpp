// The Back/Forward chain on its own, with made-up node addresses: the history
// never dereferences its nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "browse/THistory.h"

namespace {

TTreeNode* Node(std::uintptr_t aTag) { return reinterpret_cast<TTreeNode*>(aTag * 16); }
TTreeNode* const A = Node(1);
TTreeNode* const B = Node(2);
TTreeNode* const C = Node(3);
TTreeNode* const D = Node(4);

std::vector<TTreeNode*> Items(const THistory& aHistory) {
  std::vector<TTreeNode*> items;
  for (std::size_t i = 0; i < aHistory.Count(); ++i) items.push_back(aHistory.NodeAt(i));
  return items;
}

TEST(HistoryChain, NothingIsRecordedWithoutAHistory) {
  THistory history;
  EXPECT_FALSE(history.IsActive());
  EXPECT_EQ(history.Record(A), THistory::TRecordResult::Ignored);
  EXPECT_EQ(history.Count(), 0u);
  EXPECT_EQ(history.Back(), nullptr);
  EXPECT_EQ(history.Forward(), nullptr);
  EXPECT_FALSE(history.HasPrev());
  EXPECT_FALSE(history.HasNext());
}

TEST(HistoryChain, TheFirstNodeFillsTheFreshItem) {
  THistory history;
  history.Start();
  EXPECT_TRUE(history.IsActive());
  EXPECT_EQ(history.CurrentNode(), nullptr);
  EXPECT_EQ(history.Record(nullptr), THistory::TRecordResult::Ignored);
  EXPECT_EQ(history.Record(A), THistory::TRecordResult::FirstNode);
  EXPECT_EQ(Items(history), (std::vector<TTreeNode*>{A}));
  EXPECT_FALSE(history.HasPrev());
  EXPECT_EQ(history.Record(B), THistory::TRecordResult::Appended);
  EXPECT_EQ(history.CurrentNode(), B);
  EXPECT_TRUE(history.HasPrev());
  EXPECT_FALSE(history.HasNext());
}

TEST(HistoryChain, BackBackThenANewNodeDropsTheForwardPart) {
  THistory history;
  history.Start();
  for (TTreeNode* node : {A, B, C}) history.Record(node);

  EXPECT_EQ(history.Back(), B);
  EXPECT_EQ(history.Back(), A);
  EXPECT_FALSE(history.HasPrev());
  EXPECT_TRUE(history.HasNext());
  EXPECT_EQ(history.Back(), nullptr) << "nothing before the first item";
  EXPECT_EQ(history.CurrentNode(), A);

  EXPECT_EQ(history.Record(D), THistory::TRecordResult::Appended);
  EXPECT_EQ(Items(history), (std::vector<TTreeNode*>{A, D}));
  EXPECT_TRUE(history.HasPrev());
  EXPECT_FALSE(history.HasNext());
  EXPECT_EQ(history.Forward(), nullptr);
}

TEST(HistoryChain, BackAndForwardMoveWithoutAddingAndTheSameNodeMayRepeat) {
  THistory history;
  history.Start();
  for (TTreeNode* node : {A, B, A}) history.Record(node);
  EXPECT_EQ(history.Back(), B);
  EXPECT_EQ(history.Forward(), A);
  EXPECT_EQ(history.Forward(), nullptr);
  EXPECT_EQ(Items(history), (std::vector<TTreeNode*>{A, B, A}));
  EXPECT_EQ(history.Position(), 2u);
}

TEST(HistoryChain, StartAndClearDropEverything) {
  THistory history;
  history.Start();
  for (TTreeNode* node : {A, B, C}) history.Record(node);
  history.Back();
  history.Start();
  EXPECT_EQ(history.Count(), 1u);
  EXPECT_EQ(history.CurrentNode(), nullptr);
  EXPECT_FALSE(history.HasNext());
  history.Record(C);
  history.Clear();
  EXPECT_FALSE(history.IsActive());
  EXPECT_EQ(history.CurrentNode(), nullptr);
  EXPECT_EQ(history.Record(A), THistory::TRecordResult::Ignored);
}

}  // namespace
