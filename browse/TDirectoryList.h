#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "report/TSQLiteDatabase.h"

class TCommentReader;
class TTreeNode;  // the tree layer's node; entries only point at it
class TDirectoryList;

// The loaded children of a folder entry, in load order; owned by the entry.
using TDirectoryChildren = std::vector<std::unique_ptr<TDirectoryList>>;

// The ID of the "Select all" entry heading a search page (hex FFFFEFFF), a
// positive 64-bit value, not -1.
constexpr qint64 GetSearchID() { return 4294963199LL; }
// The ID of the root entry, the whole source drive.
inline constexpr qint64 RootEntryID = -1;

// One folder or file of the report in memory, with its children
// once its folder was loaded. Entries exist once per loaded row, possibly
// millions, so each is one compact block: the fixed fields; for a folder, its
// node in the folder tree and its children; then the name's characters (no
// separate string block). Files, the most of them, pay for neither. The class
// has no virtuals, holds no statement and no connection, and keeps its
// children in a container allocated only when a folder is loaded. Whether an
// entry is a folder is fixed when it is made.
//
// Ownership: an entry owns its children; destroying it destroys them (without
// recursion, so a damaged deep chain cannot overflow the stack). Tree nodes
// never own entries, and must be removed before the entry goes.
// Thread: entries are built on loader threads while the UI thread waits; the
// UI thread uses them afterwards (one thread at a time).
class TDirectoryList {
public:
  // Create: a new entry with a copy of aName; f_im_ind starts at 0 (the
  // "drive" image) for the root and the search entry, else at -1; the comment
  // flag starts unknown: EntryFromRow reads it at once when it is given a
  // comment reader; GetHasComment reads it on demand.
  static std::unique_ptr<TDirectoryList> Make(QStringView aName, qint64 aId, qint64 aIdParent, qint64 aSize,
                                              bool aIsFolder, bool aIsDeleted, qint32 aAttr, double aCreate,
                                              double aUpdate, double aAccess);
  // Destroy: destroys the children (DeleteChildren).
  ~TDirectoryList();
  TDirectoryList(const TDirectoryList&) = delete;
  TDirectoryList& operator=(const TDirectoryList&) = delete;
  // Entries come from Make only; deleting one frees its whole block.
  static void* operator new(std::size_t) = delete;
  static void operator delete(void* aBlock) { ::operator delete(aBlock); }

  // The name: a view for comparing without a copy, and a copy. Names of
  // Latin-1 characters alone (most names) are kept one byte a character,
  // others as UTF-16.
  QAnyStringView NameView() const {
    const void* text = NameText();
    if (fNameIsLatin1) return QLatin1StringView(static_cast<const char*>(text), qsizetype(fNameLength));
    return QStringView(static_cast<const char16_t*>(text), qsizetype(fNameLength));
  }
  QString Name() const { return NameView().toString(); }

  // Destroys every child in list order (each with its own children), then
  // the list itself; GetChildren makes a new empty one.
  void DeleteChildren();
  // The children list, created empty first if there is none. An empty list
  // means "not loaded yet". Only folders hold children: a file throws
  // std::logic_error.
  TDirectoryChildren& GetChildren();
  // The children list without creating it: none when never created or
  // deleted, and always none for a file.
  const TDirectoryChildren* ChildrenIfAny() const { return isFolder ? Folder()->fChildren.get() : nullptr; }
  // Step 1 of AddChild: takes ownership of aChild and puts it at the end
  // (aSlot -1) or into slot aSlot of a list the loader has sized; a slot
  // beyond the end grows the list. Returns the child. Folders only, as GetChildren.
  TDirectoryList* AdoptChild(std::unique_ptr<TDirectoryList> aChild, int aSlot = -1);

  // The folder's node in the folder tree; none for files (the tree counts
  // them without nodes) and for entries of the file list alone. Set by the
  // tree layer's loaders; the entry never owns it. Setting one on a file
  // throws std::logic_error.
  TTreeNode* NodeInFoldTr() const { return isFolder ? Folder()->fNode : nullptr; }
  void SetNodeInFoldTr(TTreeNode* aNode);

  // The comment flag: known (0 or 1) once read or set. The reading forms ask
  // the comment store once when the flag is unknown and cache the answer;
  // they throw ESQLiteError on a database error and leave the flag unknown.
  bool HasCommentKnown() const { return fHasComment >= 0; }
  bool GetHasComment(TSQLiteConnection& aDB);
  bool GetHasComment(TCommentReader& aReader);
  // The cached flag alone; false while unknown.
  bool HasCommentCached() const { return fHasComment == 1; }
  void SetHasComment(bool aValue) { fHasComment = aValue ? 1 : 0; }

  // The row's values, public: loaders, views and
  // the information tab read them directly.
  qint64 id;
  qint64 id_parent;
  qint64 size;
  double f_create;
  double f_update;
  double f_access;
  qint32 f_attr;
  // Cached image index of the icon; -1 not chosen yet (GetImageIndex, later).
  qint32 f_im_ind;
  // Fixed when the entry is made: the block's layout depends on it.
  const bool isFolder;
  bool isDeleted;

private:
  // What only a folder's block holds, right behind the fixed fields.
  struct TFolderPart {
    TTreeNode* fNode = nullptr;
    std::unique_ptr<TDirectoryChildren> fChildren;
  };

  TDirectoryList(quint32 aNameLength, bool aNameIsLatin1, qint64 aId, qint64 aIdParent, qint64 aSize, bool aIsFolder,
                 bool aIsDeleted, qint32 aAttr, double aCreate, double aUpdate, double aAccess) noexcept;

  TFolderPart* Folder() const { return reinterpret_cast<TFolderPart*>(const_cast<TDirectoryList*>(this + 1)); }
  const void* NameText() const {
    return reinterpret_cast<const char*>(this + 1) + (isFolder ? sizeof(TFolderPart) : 0);
  }

  qint8 fHasComment = -1;  // -1 unknown, 0 no, 1 yes
  bool fNameIsLatin1;      // how the name behind the fixed fields is kept
  quint32 fNameLength;     // its characters
};

// A new entry from one row of the drive-table query of the folder loader or the search pages, whose
// columns are 0 ID_FILE, 1 ID_PARENT, 2 IS_FOLDER, 3 IS_DELETED, 4 F_NAME,
// 5 F_SIZE, 6 F_ATTR, 7 F_CREATE, 8 F_UPDATE, 9 F_ACCESS, 10 F_CHILDREN_SIZE.
// NULL columns read as 0 or empty text; IS_FOLDER and IS_DELETED count when
// their low 32 bits equal 1; a folder with F_CHILDREN_SIZE takes it as its
// size. With aComments the comment flag is read at once;
// without it the flag stays unknown for the caller to set or read later.
// Throws ESQLiteError only from the comment read.
// Search rows carry F_FLAGS at 10 and F_CHILDREN_SIZE at 11: they pass
// aChildrenSizeColumn 11.
std::unique_ptr<TDirectoryList> EntryFromRow(const TSQLiteStatement& aRow, TCommentReader* aComments = nullptr,
                                             int aChildrenSizeColumn = 10);

// The extension key of a name: from the last "." to the end, the dot
// included; a name without "." is its own key.
QString ExtractExt(QAnyStringView aName);

// One character of a Latin-1, UTF-16 or UTF-8 view (a byte, for UTF-8) as a
// UTF-16 unit, for code that walks names of any of the three.
constexpr char16_t TextUnit(char aByte) { return char16_t(uchar(aByte)); }
constexpr char16_t TextUnit(QLatin1Char aChar) { return aChar.unicode(); }
constexpr char16_t TextUnit(QChar aChar) { return aChar.unicode(); }
