#include "tree/TTreeNodePool.h"

#include "tree/TTreeNode.h"

TTreeNodePool::TTreeNodePool() = default;
TTreeNodePool::~TTreeNodePool() = default;

TTreeNode* TTreeNodePool::Allocate() {
  TTreeNode* node;
  if (fFree) {
    node = fFree;
    fFree = node->fParent;
    node->fParent = nullptr;
  } else {
    if (fUsedInLastBlock == kBlockSize) {
      fBlocks.emplace_back(new TTreeNode[kBlockSize]);
      fUsedInLastBlock = 0;
    }
    node = &fBlocks.back()[fUsedInLastBlock++];
  }
  ++fLive;
  return node;
}

void TTreeNodePool::Release(TTreeNode* aNode) {
  aNode->fChildren.reset();
  aNode->fEntry = nullptr;
  aNode->fIndex = 0;
  aNode->fCheckState = TCheckState::csUncheckedNormal;
  aNode->fFlags = 0;
  aNode->fParent = fFree;
  fFree = aNode;
  --fLive;
}

void TTreeNodePool::ReleaseAll() {
  fBlocks.clear();
  fUsedInLastBlock = kBlockSize;
  fFree = nullptr;
  fLive = 0;
}
