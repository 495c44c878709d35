#include "tree/TTreeModel.h"

#include <QMimeData>
#include <QScopedValueRollback>
#include <algorithm>

#include "tree/TTreeNode.h"
#include "tree/TVirtualTree.h"

namespace {

Qt::CheckState QtState(TCheckState aState) {
  switch (CheckStateToInt(aState)) {
    case 1:
      return Qt::Checked;
    case 2:
      return Qt::PartiallyChecked;
    default:
      break;
  }
  // The disabled checked and mixed states are not in CheckStateToInt's groups.
  if (aState == TCheckState::csCheckedDisabled) return Qt::Checked;
  if (aState == TCheckState::csMixedDisabled) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

// The rows from the top down to aNode: the order in which the views show nodes.
std::vector<quint32> RowPath(const TVirtualTree& aTree, const TTreeNode* aNode) {
  std::vector<quint32> path;
  for (const TTreeNode* node = aNode; node && !node->IsRoot(); node = node->Parent()) path.push_back(aTree.RowOf(node));
  std::reverse(path.begin(), path.end());
  return path;
}

// A cell of the tab-separated text: tabs and line breaks would split it.
QString PlainCell(QString aText) {
  for (QChar& c : aText)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return aText;
}

// A CSV field (RFC 4180): quoted when it holds a separator, a quote or a line break.
QString CsvField(const QString& aText) {
  if (!aText.contains(u',') && !aText.contains(u'"') && !aText.contains(u'\n') && !aText.contains(u'\r')) return aText;
  QString quoted = aText;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

}  // namespace

TTreeModel::TTreeModel(TVirtualTree& aTree, QObject* aParent) : QAbstractItemModel(aParent), fTree(&aTree) {
  fTree->AddObserver(this);
}

TTreeModel::~TTreeModel() {
  if (fTree) fTree->RemoveObserver(this);
}

TTreeNode* TTreeModel::NodeOf(const QModelIndex& aIndex) const {
  return aIndex.isValid() ? static_cast<TTreeNode*>(aIndex.internalPointer()) : nullptr;
}

QModelIndex TTreeModel::IndexOf(const TTreeNode* aNode, int aColumn) const {
  if (!fTree || !aNode || aNode->IsRoot() || !fTree->IsModelRow(aNode)) return {};
  return createIndex(int(fTree->RowOf(aNode)), aColumn, const_cast<TTreeNode*>(aNode));
}

QModelIndex TTreeModel::ParentIndex(const TTreeNode* aParent) const {
  return aParent->IsRoot() ? QModelIndex() : IndexOf(aParent);
}

QModelIndex TTreeModel::index(int aRow, int aColumn, const QModelIndex& aParent) const {
  if (!fTree || aRow < 0 || aColumn < 0 || aColumn >= fTree->ColumnCount() || aParent.column() > 0) return {};
  const TTreeNode* parent = aParent.isValid() ? NodeOf(aParent) : fTree->Root();
  if (quint32(aRow) >= fTree->RowCount(parent)) return {};
  return createIndex(aRow, aColumn, fTree->RowNode(parent, quint32(aRow)));
}

QModelIndex TTreeModel::parent(const QModelIndex& aChild) const {
  const TTreeNode* node = NodeOf(aChild);
  if (!fTree || !node) return {};
  const TTreeNode* parent = node->Parent();
  return parent ? createIndex(int(fTree->RowOf(parent)), 0, const_cast<TTreeNode*>(parent)) : QModelIndex();
}

int TTreeModel::rowCount(const QModelIndex& aParent) const {
  if (!fTree || aParent.column() > 0) return 0;
  return int(fTree->RowCount(aParent.isValid() ? NodeOf(aParent) : fTree->Root()));
}

int TTreeModel::columnCount(const QModelIndex&) const { return fTree ? fTree->ColumnCount() : 1; }

bool TTreeModel::hasChildren(const QModelIndex& aParent) const {
  if (!fTree || aParent.column() > 0) return false;
  if (!aParent.isValid()) return fTree->RowCount(fTree->Root()) > 0;
  const TTreeNode* node = NodeOf(aParent);
  return fTree->RowCount(node) > 0 || node->HasChildrenFlag();
}

QVariant TTreeModel::data(const QModelIndex& aIndex, int aRole) const {
  TTreeNode* node = NodeOf(aIndex);
  if (!fTree || !node) return {};
  const int column = aIndex.column();
  switch (aRole) {
    case Qt::DisplayRole:
      try {
        return fTree->GetText(node, column);
      } catch (...) {
        // A cell whose text cannot be computed says so instead of breaking the paint.
        return QStringLiteral("Error");
      }
    case Qt::DecorationRole:
      try {
        const QIcon icon = fTree->GetImage(node, column);
        return icon.isNull() ? QVariant() : QVariant(icon);
      } catch (...) {
        // The icon's error is dropped: the row shows without an icon, its
        // text still says what it is, and no message may open while the
        // view paints.
        return {};
      }
    case Qt::CheckStateRole:
      return column == 0 ? QVariant(int(QtState(node->CheckState()))) : QVariant();
    case Qt::TextAlignmentRole:
      if (column < int(fTree->Columns().size())) return QVariant(int(fTree->Columns()[size_t(column)].Alignment));
      return {};
    case Qt::BackgroundRole:
      if (column < int(fTree->Columns().size()) && fTree->Columns()[size_t(column)].Background.isValid())
        return fTree->Columns()[size_t(column)].Background;
      return {};
    default:
      return {};
  }
}

bool TTreeModel::setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole) {
  TTreeNode* node = NodeOf(aIndex);
  if (!fTree || !node || aRole != Qt::CheckStateRole || aIndex.column() != 0) return false;
  TCheckState state = TCheckState::csUncheckedNormal;
  switch (Qt::CheckState(aValue.toInt())) {
    case Qt::Checked:
      state = TCheckState::csCheckedNormal;
      break;
    case Qt::PartiallyChecked:
      state = TCheckState::csMixedNormal;
      break;
    case Qt::Unchecked:
      break;
  }
  try {
    // The click's handler stores the tick; the tree then announces the rows
    // whose boxes the store's answer changed.
    fTree->RequestCheck(node, state);
    return true;
  } catch (...) {
    fTree->ReportError(std::current_exception());
    return false;
  }
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& aIndex) const {
  if (!aIndex.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Two-state toggling by the user; mixed only comes from the store.
  if (aIndex.column() == 0) result |= Qt::ItemIsUserCheckable;
  // Rows can be dragged out (as the clipboard gets them); nothing is dropped in.
  result |= Qt::ItemIsDragEnabled;
  return result;
}

QVariant TTreeModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (!fTree || aOrientation != Qt::Horizontal || aSection < 0 || aSection >= int(fTree->Columns().size())) return {};
  const TVirtualTree::TColumn& column = fTree->Columns()[size_t(aSection)];
  switch (aRole) {
    case Qt::DisplayRole:
      return column.Text;
    // Titles stay at the left of their sections: a right-aligned title would
    // run into the title of the next column.
    case Qt::TextAlignmentRole:
      return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

bool TTreeModel::canFetchMore(const QModelIndex& aParent) const {
  const TTreeNode* node = NodeOf(aParent);
  if (!fTree || !node || aParent.column() > 0) return false;
  return !node->IsExpanded() && (node->HasChildrenFlag() || fTree->RowCount(node) > 0);
}

void TTreeModel::fetchMore(const QModelIndex& aParent) {
  TTreeNode* node = NodeOf(aParent);
  if (!fTree || !node) return;
  QScopedValueRollback<bool> fetching(fFetching, true);
  try {
    fTree->SetExpanded(node, true);
  } catch (...) {
    fTree->ReportError(std::current_exception());
  }
}

void TTreeModel::sort(int aColumn, Qt::SortOrder aOrder) {
  if (!fTree) return;
  try {
    fTree->SetSortState(aColumn,
                        aOrder == Qt::DescendingOrder ? TSortDirection::sdDescending : TSortDirection::sdAscending);
    fTree->SortTree();
  } catch (...) {
    fTree->ReportError(std::current_exception());
  }
}

QStringList TTreeModel::mimeTypes() const {
  return {QStringLiteral("text/plain"), QStringLiteral("text/html"), QStringLiteral("text/csv")};
}

QMimeData* TTreeModel::mimeData(const QModelIndexList& aIndexes) const {
  std::vector<TTreeNode*> nodes;
  nodes.reserve(size_t(aIndexes.size()));
  for (const QModelIndex& index : aIndexes)
    if (TTreeNode* node = NodeOf(index)) nodes.push_back(node);
  return RowsMimeData(std::move(nodes));
}

QMimeData* TTreeModel::RowsMimeData(std::vector<TTreeNode*> aNodes) const {
  if (!fTree) return nullptr;
  std::sort(aNodes.begin(), aNodes.end());
  aNodes.erase(std::unique(aNodes.begin(), aNodes.end()), aNodes.end());
  std::erase_if(aNodes, [this](const TTreeNode* aNode) { return !fTree->IsModelRow(aNode); });
  if (aNodes.empty()) return nullptr;
  std::vector<std::pair<std::vector<quint32>, TTreeNode*>> ordered;
  ordered.reserve(aNodes.size());
  for (TTreeNode* node : aNodes) ordered.emplace_back(RowPath(*fTree, node), node);
  std::sort(ordered.begin(), ordered.end());

  std::vector<int> columns;
  for (int column = 0; column < fTree->ColumnCount(); ++column)
    if (fTree->IsColumnVisible(column)) columns.push_back(column);
  QString plain, csv, html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>\n<tr>");
  const auto addRow = [&](const auto& aCellText, bool aHeader) {
    for (const int column : columns) {
      const QString text = aCellText(column);
      if (column != columns.front()) {
        plain += u'\t';
        csv += u',';
      }
      plain += PlainCell(text);
      csv += CsvField(text);
      html += (aHeader ? QStringLiteral("<th>") : QStringLiteral("<td>")) + text.toHtmlEscaped() +
              (aHeader ? QStringLiteral("</th>") : QStringLiteral("</td>"));
    }
    plain += u'\n';
    csv += QStringLiteral("\r\n");
    html += QStringLiteral("</tr>\n");
  };
  addRow([this](int aColumn) { return fTree->ColumnTitle(aColumn); }, true);
  for (const auto& [path, node] : ordered) {
    html += QStringLiteral("<tr>");
    addRow(
        [this, node = node](int aColumn) {
          try {
            return fTree->GetText(node, aColumn);
          } catch (...) {
            // The copied cell says the text could not be made, as the view's
            // cell does; the rest of the rows are copied.
            return QStringLiteral("Error");
          }
        },
        false);
  }
  html += QStringLiteral("</table></body></html>\n");

  auto* data = new QMimeData;
  data->setText(plain);
  data->setHtml(html);
  data->setData(QStringLiteral("text/csv"), csv.toUtf8());
  return data;
}

// ---- What the tree tells

void TTreeModel::RowsAboutToBeInserted(TTreeNode* aParent, quint32 aFirst, quint32 aLast) {
  beginInsertRows(ParentIndex(aParent), int(aFirst), int(aLast));
}

void TTreeModel::RowsInserted() { endInsertRows(); }

void TTreeModel::RowsAboutToBeRemoved(TTreeNode* aParent, quint32 aFirst, quint32 aLast) {
  beginRemoveRows(ParentIndex(aParent), int(aFirst), int(aLast));
}

void TTreeModel::RowsRemoved() { endRemoveRows(); }

void TTreeModel::LayoutAboutToBeChanged(const std::vector<TTreeNode*>&) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  fLayoutIndexes = persistentIndexList();
}

void TTreeModel::LayoutChanged(const std::vector<TTreeNode*>&) {
  // Nodes only moved among their siblings; each persistent index follows its node.
  QModelIndexList moved;
  moved.reserve(fLayoutIndexes.size());
  for (const QModelIndex& old : std::as_const(fLayoutIndexes)) {
    TTreeNode* node = NodeOf(old);
    moved.append(createIndex(int(fTree->RowOf(node)), old.column(), node));
  }
  changePersistentIndexList(fLayoutIndexes, moved);
  fLayoutIndexes.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTreeModel::AboutToBeReset() { beginResetModel(); }

void TTreeModel::Reset() { endResetModel(); }

void TTreeModel::RowsChanged(TTreeNode* aParent, quint32 aFirst, quint32 aLast, bool aChecksOnly) {
  const QModelIndex parent = ParentIndex(aParent);
  if (aChecksOnly)
    emit dataChanged(index(int(aFirst), 0, parent), index(int(aLast), 0, parent), {Qt::CheckStateRole});
  else
    emit dataChanged(index(int(aFirst), 0, parent), index(int(aLast), columnCount() - 1, parent));
}

void TTreeModel::ColumnsChanged(bool) {
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  const int rows = rowCount();
  if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

void TTreeModel::TreeDestroyed() {
  beginResetModel();
  fTree = nullptr;
  endResetModel();
}
