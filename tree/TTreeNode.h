#pragma once

#include <QtGlobal>
#include <memory>
#include <span>
#include <vector>

#include "common/TCheckState.h"

class TDirectoryList;

// One node of a TVirtualTree: a parent, the children, one entry reference and
// a few flags. Nodes are plain data owned by their tree (no QObject, no heap of
// their own besides the list of children that only parents carry), because a
// folder can hold a million of them. A node never owns or dereferences its
// entry.
//
// Everything that has to keep the tree consistent (adding, removing, hiding,
// check states, expansion) goes through TVirtualTree; the node itself only
// answers questions. UI thread only, like the tree.
class TTreeNode {
public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  // The parent node, or nullptr for a top-level node (and for the tree's
  // invisible root).
  TTreeNode* Parent() const;

  TDirectoryList* Entry() const { return fEntry; }

  TCheckState CheckState() const { return fCheckState; }
  bool IsHidden() const { return fFlags & kHidden; }
  // The has-children flag: the node offers an expand button even before its
  // children are loaded.
  bool HasChildrenFlag() const { return fFlags & kHasChildren; }
  bool IsExpanded() const { return fFlags & kExpanded; }
  // True only for the tree's invisible root, the parent of the top level.
  bool IsRoot() const { return fFlags & kRoot; }

  // All children, hidden ones included, in their current order.
  quint32 ChildCount() const { return fChildren ? quint32(fChildren->fAll.size()) : 0; }
  TTreeNode* Child(quint32 aIndex) const { return fChildren->fAll[aIndex]; }
  std::span<TTreeNode* const> Children() const;
  TTreeNode* FirstChild() const { return ChildCount() ? Child(0) : nullptr; }

  // The children that are not hidden, in the same order.
  quint32 VisibleChildCount() const;
  TTreeNode* VisibleChild(quint32 aRow) const;

  // Position among all the parent's children, hidden ones included.
  quint32 Index() const { return fIndex; }

private:
  friend class TVirtualTree;
  friend class TTreeNodePool;

  // Only parents carry one of these: leaves (most file nodes) pay 8 bytes.
  struct TChildList {
    std::vector<TTreeNode*> fAll;
    // The visible children in order; kept only while some child is hidden,
    // otherwise fAll is the visible list too.
    std::vector<TTreeNode*> fVisible;
    quint32 fHidden = 0;
    // Visible children already announced to the model; the rows behind them
    // are appends still pending in update mode.
    quint32 fRows = 0;
  };

  enum : quint8 {
    kHidden = 0x01,
    kHasChildren = 0x02,
    kExpanded = 0x04,
    kRoot = 0x08,
    kPendingRows = 0x10,  // the node is in the tree's list of parents with pending rows
  };

  TTreeNode() = default;
  void SetFlag(quint8 aFlag, bool aOn) { fFlags = aOn ? quint8(fFlags | aFlag) : quint8(fFlags & ~aFlag); }
  TChildList& ChildList();

  TTreeNode* fParent = nullptr;  // the invisible root for top-level nodes; the free-list link in the pool
  TDirectoryList* fEntry = nullptr;
  std::unique_ptr<TChildList> fChildren;
  quint32 fIndex = 0;
  TCheckState fCheckState = TCheckState::csUncheckedNormal;
  quint8 fFlags = 0;
};
