#include "tree/TTreeNode.h"

TTreeNode* TTreeNode::Parent() const { return fParent && !fParent->IsRoot() ? fParent : nullptr; }

std::span<TTreeNode* const> TTreeNode::Children() const {
  if (!fChildren) return {};
  return {fChildren->fAll.data(), fChildren->fAll.size()};
}

quint32 TTreeNode::VisibleChildCount() const {
  return fChildren ? quint32(fChildren->fAll.size()) - fChildren->fHidden : 0;
}

TTreeNode* TTreeNode::VisibleChild(quint32 aRow) const {
  return fChildren->fHidden ? fChildren->fVisible[aRow] : fChildren->fAll[aRow];
}

TTreeNode::TChildList& TTreeNode::ChildList() {
  if (!fChildren) fChildren = std::make_unique<TChildList>();
  return *fChildren;
}
