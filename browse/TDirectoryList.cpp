#include "browse/TDirectoryList.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "browse/DateTimeValue.h"
#include "marks/CommentStore.h"
#include "marks/TCommentReader.h"

std::unique_ptr<TDirectoryList> TDirectoryList::Make(QStringView aName, qint64 aId, qint64 aIdParent, qint64 aSize,
                                                     bool aIsFolder, bool aIsDeleted, qint32 aAttr, double aCreate,
                                                     double aUpdate, double aAccess) {
  static_assert(sizeof(TDirectoryList) % alignof(TFolderPart) == 0);
  static_assert(sizeof(TFolderPart) % alignof(char16_t) == 0);
  const bool latin1 = std::all_of(aName.begin(), aName.end(), [](QChar aChar) { return aChar.unicode() < 0x100; });
  const std::size_t nameBytes = std::size_t(aName.size()) * (latin1 ? 1 : sizeof(char16_t));
  void* block = ::operator new(sizeof(TDirectoryList) + (aIsFolder ? sizeof(TFolderPart) : 0) + nameBytes);
  auto* entry = ::new (block) TDirectoryList(quint32(aName.size()), latin1, aId, aIdParent, aSize, aIsFolder,
                                             aIsDeleted, aAttr, aCreate, aUpdate, aAccess);
  if (aIsFolder) ::new (static_cast<void*>(entry->Folder())) TFolderPart();
  void* text = const_cast<void*>(entry->NameText());
  if (latin1) {
    auto* bytes = static_cast<uchar*>(text);
    for (const QChar c : aName) *bytes++ = uchar(c.unicode());
  } else {
    std::memcpy(text, aName.utf16(), nameBytes);
  }
  return std::unique_ptr<TDirectoryList>(entry);
}

TDirectoryList::TDirectoryList(quint32 aNameLength, bool aNameIsLatin1, qint64 aId, qint64 aIdParent, qint64 aSize,
                               bool aIsFolder, bool aIsDeleted, qint32 aAttr, double aCreate, double aUpdate,
                               double aAccess) noexcept
    : id(aId),
      id_parent(aIdParent),
      size(aSize),
      f_create(aCreate),
      f_update(aUpdate),
      f_access(aAccess),
      f_attr(aAttr),
      f_im_ind(aId == RootEntryID || aId == GetSearchID() ? 0 : -1),
      isFolder(aIsFolder),
      isDeleted(aIsDeleted),
      fNameIsLatin1(aNameIsLatin1),
      fNameLength(aNameLength) {}

TDirectoryList::~TDirectoryList() {
  if (!isFolder) return;
  DeleteChildren();
  Folder()->~TFolderPart();
}

void TDirectoryList::DeleteChildren() {
  if (!isFolder || !Folder()->fChildren) return;
  // Without recursion: each entry taken off the stack hands its own children
  // to the stack first, so its destructor has nothing left to destroy. The
  // stack is kept so that siblings go in list order.
  std::unique_ptr<TDirectoryChildren> children = std::move(Folder()->fChildren);
  TDirectoryChildren pending;
  for (auto it = children->rbegin(); it != children->rend(); ++it) pending.push_back(std::move(*it));
  children.reset();
  while (!pending.empty()) {
    std::unique_ptr<TDirectoryList> entry = std::move(pending.back());
    pending.pop_back();
    if (!entry || !entry->isFolder) continue;  // an unfilled slot of a pre-sized list, or a file
    if (std::unique_ptr<TDirectoryChildren> own = std::move(entry->Folder()->fChildren))
      for (auto it = own->rbegin(); it != own->rend(); ++it) pending.push_back(std::move(*it));
  }
}

TDirectoryChildren& TDirectoryList::GetChildren() {
  if (!isFolder) throw std::logic_error("A file holds no children.");
  std::unique_ptr<TDirectoryChildren>& children = Folder()->fChildren;
  if (!children) children = std::make_unique<TDirectoryChildren>();
  return *children;
}

void TDirectoryList::SetNodeInFoldTr(TTreeNode* aNode) {
  if (!isFolder) throw std::logic_error("A file has no node in the folder tree.");
  Folder()->fNode = aNode;
}

TDirectoryList* TDirectoryList::AdoptChild(std::unique_ptr<TDirectoryList> aChild, int aSlot) {
  TDirectoryList* child = aChild.get();
  TDirectoryChildren& children = GetChildren();
  if (aSlot < 0) {
    children.push_back(std::move(aChild));
  } else {
    if (std::size_t(aSlot) >= children.size()) children.resize(std::size_t(aSlot) + 1);
    children[std::size_t(aSlot)] = std::move(aChild);
  }
  return child;
}

bool TDirectoryList::GetHasComment(TSQLiteConnection& aDB) {
  if (fHasComment < 0) {
    QString text;
    SetHasComment(ReadComment(aDB, text, id));
  }
  return fHasComment == 1;
}

bool TDirectoryList::GetHasComment(TCommentReader& aReader) {
  if (fHasComment < 0) SetHasComment(aReader.HasComment(id));
  return fHasComment == 1;
}

namespace {
// A boolean column: true exactly when the low 32 bits of its value are 1
//; NULL reads as 0.
bool FlagColumn(const TSQLiteStatement& aRow, int aColumn) {
  return static_cast<quint32>(static_cast<quint64>(aRow.ColumnInt64(aColumn))) == 1;
}

// A date column read as 8-bit text (NULL reads as empty text), without a copy.
double DateColumn(const TSQLiteStatement& aRow, int aColumn) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(aRow.Handle(), aColumn));
  if (!text) return ReadDateText(QByteArrayView());
  return ReadDateText(QByteArrayView(text, sqlite3_column_bytes(aRow.Handle(), aColumn)));
}
}  // namespace

std::unique_ptr<TDirectoryList> EntryFromRow(const TSQLiteStatement& aRow, TCommentReader* aComments,
                                             int aChildrenSizeColumn) {
  auto entry = TDirectoryList::Make(
      aRow.ColumnText(4), aRow.ColumnInt64(0), aRow.ColumnInt64(1), aRow.ColumnInt64(5), FlagColumn(aRow, 2),
      FlagColumn(aRow, 3), static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(aRow.ColumnInt64(6)))),
      DateColumn(aRow, 7), DateColumn(aRow, 8), DateColumn(aRow, 9));
  // Folder size rule: the report's total of the contents, when it has one.
  if (entry->isFolder && !aRow.ColumnIsNull(aChildrenSizeColumn)) entry->size = aRow.ColumnInt64(aChildrenSizeColumn);
  if (aComments) entry->GetHasComment(*aComments);
  return entry;
}

QString ExtractExt(QAnyStringView aName) {
  return aName.visit([](auto aText) {
    for (qsizetype i = aText.size(); i-- > 0;)
      if (TextUnit(aText[i]) == u'.') return aText.sliced(i).toString();
    return aText.toString();
  });
}
