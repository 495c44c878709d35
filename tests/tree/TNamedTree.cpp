#include "TNamedTree.h"

#include <QStringList>

TNamedTree::TNamedTree() {
  fTree.SetOnGetText(
      [this](TTreeNode* aNode, int aColumn) { return aColumn == 0 ? NameOf(aNode) : QString::number(KeyOf(aNode)); });
  fTree.SetOnCompareNodes([this](TTreeNode* a, TTreeNode* b, int aColumn) {
    if (aColumn == 1) return KeyOf(a) - KeyOf(b);
    if (aColumn == 0) return NameOf(a).compare(NameOf(b));
    return 0;
  });
}

TTreeNode* TNamedTree::Add(const QString& aParent, const QString& aName, bool aHidden, int aKey) {
  TTreeNode* parent = aParent.isEmpty() ? nullptr : fNodes.value(aParent);
  TTreeNode* node = fTree.AddChild(parent, nullptr, aHidden);
  Name(node, aName, aKey);
  return node;
}

void TNamedTree::Name(TTreeNode* aNode, const QString& aName, int aKey) {
  fNodes.insert(aName, aNode);
  fNames.insert(aNode, aName);
  fKeys.insert(aNode, aKey);
}

TTreeNode* TNamedTree::operator[](const QString& aName) const { return fNodes.value(aName); }

QString TNamedTree::ChildNames(const TTreeNode* aParent) const {
  QStringList names;
  for (const TTreeNode* child : (aParent ? aParent : fTree.Root())->Children()) names.append(NameOf(child));
  return names.join(' ');
}

std::string TNamedTree::States(const QStringList& aNames) const {
  std::string result;
  for (const QString& name : aNames) result += StateChar(fNodes.value(name)->CheckState());
  return result;
}

char StateChar(TCheckState aState) {
  switch (aState) {
    case TCheckState::csCheckedNormal:
      return 'x';
    case TCheckState::csMixedNormal:
      return '?';
    case TCheckState::csUncheckedNormal:
      return '-';
    default:
      return '*';
  }
}

TCheckState StateOf(char aChar) {
  switch (aChar) {
    case 'x':
      return TCheckState::csCheckedNormal;
    case '?':
      return TCheckState::csMixedNormal;
    default:
      return TCheckState::csUncheckedNormal;
  }
}
