#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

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
  const QString& TypeName(int aIndex);
  int Count() const { return int(fIcons.size()); }

private:
  QHash<QString, int> fIndexOfKey;
  std::vector<QIcon> fIcons;  // null until first shown
  std::vector<QString> fKeys;
  std::vector<std::optional<QString>> fTypeNames;
};

// The entry's image index, cached in the entry: 0 for the root and the
// search entry, 1 for a folder, the extension key's image for a file.
int GetImageIndex(TDirectoryList& aEntry, TIconCache& aIcons);
