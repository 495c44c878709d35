#pragma once

#include <QHash>
#include <QString>
#include <string>

#include "tree/TVirtualTree.h"

// A TVirtualTree whose nodes the tests know by name. The entry slots stay
// empty; each node's name and sort key live here, and the tree's GetText and
// CompareNodes events read them (column 0: the name, column 1: the key).
class TNamedTree {
public:
  TNamedTree();

  TVirtualTree& Tree() { return fTree; }
  // Adds a node under the named parent ("" for the top level).
  TTreeNode* Add(const QString& aParent, const QString& aName, bool aHidden = false, int aKey = 0);
  TTreeNode* operator[](const QString& aName) const;
  QString NameOf(const TTreeNode* aNode) const { return fNames.value(aNode); }
  int KeyOf(const TTreeNode* aNode) const { return fKeys.value(aNode); }
  // Remembers a node made by the tree directly (AddChildren).
  void Name(TTreeNode* aNode, const QString& aName, int aKey = 0);

  // The names of a node's children (all, hidden ones too), space separated.
  QString ChildNames(const TTreeNode* aParent) const;
  // One character per listed node: '-' unchecked, 'x' checked, '?' mixed.
  std::string States(const QStringList& aNames) const;

private:
  TVirtualTree fTree;
  QHash<QString, TTreeNode*> fNodes;
  QHash<const TTreeNode*, QString> fNames;
  QHash<const TTreeNode*, int> fKeys;
};

char StateChar(TCheckState aState);
TCheckState StateOf(char aChar);
