#include "browse/THistory.h"

void THistory::Start() {
  fItems.assign(1, nullptr);
  fCurrent = 0;
}

void THistory::Clear() {
  fItems.clear();
  fItems.shrink_to_fit();
  fCurrent = 0;
}

THistory::TRecordResult THistory::Record(TTreeNode* aNode) {
  if (!IsActive() || !aNode) return TRecordResult::Ignored;
  fItems.resize(fCurrent + 1);
  if (!fItems[fCurrent]) {
    fItems[fCurrent] = aNode;
    return TRecordResult::FirstNode;
  }
  fItems.push_back(aNode);
  fCurrent = fItems.size() - 1;
  return TRecordResult::Appended;
}

TTreeNode* THistory::Back() {
  if (!HasPrev()) return nullptr;
  --fCurrent;
  return fItems[fCurrent];
}

TTreeNode* THistory::Forward() {
  if (!HasNext()) return nullptr;
  ++fCurrent;
  return fItems[fCurrent];
}
