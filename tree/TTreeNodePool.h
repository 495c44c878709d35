#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

class TTreeNode;

// Storage of one tree's nodes: blocks of nodes with a free list, so that a
// million nodes cost a million times sizeof(TTreeNode) and no allocator
// overhead per node. Nodes keep their address for their whole life.
// Owned by its TVirtualTree; UI thread only.
class TTreeNodePool {
public:
  TTreeNodePool();
  ~TTreeNodePool();
  TTreeNodePool(const TTreeNodePool&) = delete;
  TTreeNodePool& operator=(const TTreeNodePool&) = delete;

  // A fresh node with default fields.
  TTreeNode* Allocate();
  // Gives a node back; its fields are reset (its list of children is freed,
  // the children themselves must have been released already).
  void Release(TTreeNode* aNode);
  // Frees every block; all nodes handed out become invalid.
  void ReleaseAll();

  quint64 LiveCount() const { return fLive; }

private:
  static constexpr quint32 kBlockSize = 4096;

  std::vector<std::unique_ptr<TTreeNode[]>> fBlocks;
  quint32 fUsedInLastBlock = kBlockSize;
  TTreeNode* fFree = nullptr;
  quint64 fLive = 0;
};
