#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <vector>

#include "browse/EntryPresentation.h"

class TDirectoryList;

// The icons both views show, one per key: image 0 is the drive ("drive"),
// 1 the folder ("folder"), then one image per file-name extension key, added
// on first use. Keys compare without regard to case. One cache per opened
// report; UI thread only.
class TIconCache {
public:
  // BuildIconList: starts anew with the drive and folder images.
  void BuildIconList();
  // The image index of a key; a new key gets the next index. The picture
  // itself is asked from the desktop's icon theme when it is first shown.
  int IconIndexForKey(const QString& aKey);
  QIcon Icon(int aIndex);
  // The desktop's type description of image aIndex's key, asked once per key
  // (sorting by type compares it for every pair).
  QString TypeName(int aIndex);
  // The type descriptions by key, for the file list's cells and comparisons.
  EntryPresentation::TTypeNames& TypeNames() { return fTypeNames; }
  // Ranks the descriptions of every key known so far, in the order of
  // EntryPresentation::CompareNames (equal descriptions, equal ranks), so that
  // a sort by type compares two numbers instead of two texts.
  void RankTypeNames();
  // The rank of image aIndex's description; -1 for a key that came after the
  // last ranking.
  int TypeRank(int aIndex) const {
    return aIndex >= 0 && size_t(aIndex) < fTypeRanks.size() ? fTypeRanks[size_t(aIndex)] : -1;
  }
  int Count() const { return int(fIcons.size()); }

private:
  QHash<QString, int> fIndexOfKey;
  std::vector<QIcon> fIcons;  // null until first shown
  std::vector<QString> fKeys;
  EntryPresentation::TTypeNames fTypeNames;
  std::vector<int> fTypeRanks;
};

// Lets the theme lookups find the pictures of Adwaita (installed with the
// program) where the desktop configures no icon theme, or one without
// pictures for file types: files then show their type's icon by the MIME
// database, not one generic picture. Call once the application exists; the
// next calls change nothing.
void SetUpIconThemes();

// The entry's image index, cached in the entry: 0 for the root and the
// search entry, 1 for a folder, the extension key's image for a file.
int GetImageIndex(TDirectoryList& aEntry, TIconCache& aIcons);
