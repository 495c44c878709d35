#include "app/views/TIconCache.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>
#include <numeric>

#include "browse/EntryPresentation.h"
#include "browse/TDirectoryList.h"

void SetUpIconThemes() {
  static const QString kInstalledTheme = QStringLiteral("Adwaita");
  // hicolor is only the base every theme inherits: it holds the programs'
  // own icons, none for file types or folders.
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(kInstalledTheme);
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
    QIcon::setFallbackThemeName(kInstalledTheme);
  // Where the platform names no places to look (no desktop, an off-screen
  // platform), the themes are looked for where the system keeps them.
  QStringList paths = QIcon::themeSearchPaths();
  const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                       QStandardPaths::LocateDirectory);
  for (const QString& path : system)
    if (!paths.contains(path)) paths << path;
  if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
}

namespace {
QIcon fileIconFor(const QString& aKey) {
  static const QMimeDatabase mimes;
  const QString probe = aKey.startsWith(QChar('.')) ? QStringLiteral("file") + aKey : aKey;
  const QMimeType type = mimes.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
  const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}
}  // namespace

void TIconCache::BuildIconList() {
  fIndexOfKey.clear();
  fIcons.clear();
  fKeys = {QStringLiteral("drive"), QStringLiteral("folder")};
  fTypeNames = {};
  fTypeRanks.clear();
  QFileIconProvider provider;
  QIcon drive = QIcon::fromTheme(QStringLiteral("drive-harddisk"), provider.icon(QFileIconProvider::Drive));
  if (drive.isNull()) drive = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
  QIcon folder = QIcon::fromTheme(QStringLiteral("folder"), provider.icon(QFileIconProvider::Folder));
  if (folder.isNull()) folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  fIcons.push_back(drive);
  fIndexOfKey.insert(QStringLiteral("drive"), 0);
  fIcons.push_back(folder);
  fIndexOfKey.insert(QStringLiteral("folder"), 1);
}

int TIconCache::IconIndexForKey(const QString& aKey) {
  if (fIcons.empty()) BuildIconList();
  const QString key = aKey.toLower();
  const auto found = fIndexOfKey.constFind(key);
  if (found != fIndexOfKey.constEnd()) return *found;
  fIcons.emplace_back();
  fKeys.push_back(aKey);
  const int index = int(fIcons.size()) - 1;
  fIndexOfKey.insert(key, index);
  return index;
}

QIcon TIconCache::Icon(int aIndex) {
  if (aIndex < 0 || aIndex >= int(fIcons.size())) return QIcon();
  QIcon& icon = fIcons[size_t(aIndex)];
  if (icon.isNull()) icon = fileIconFor(fKeys[size_t(aIndex)]);
  return icon;
}

QString TIconCache::TypeName(int aIndex) {
  if (aIndex < 0 || aIndex >= int(fKeys.size())) return QString();
  return fTypeNames.Of(fKeys[size_t(aIndex)]);
}

void TIconCache::RankTypeNames() {
  if (fTypeRanks.size() == fKeys.size()) return;
  std::vector<int> order(fKeys.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<QString> names(fKeys.size());
  for (int index : order) names[size_t(index)] = TypeName(index);
  std::sort(order.begin(), order.end(), [&names](int aLeft, int aRight) {
    return EntryPresentation::CompareNames(names[size_t(aLeft)], names[size_t(aRight)]) < 0;
  });
  fTypeRanks.assign(fKeys.size(), 0);
  int rank = 0;
  for (size_t i = 1; i < order.size(); ++i) {
    if (EntryPresentation::CompareNames(names[size_t(order[i - 1])], names[size_t(order[i])]) != 0) ++rank;
    fTypeRanks[size_t(order[i])] = rank;
  }
}

int GetImageIndex(TDirectoryList& aEntry, TIconCache& aIcons) {
  if (aEntry.f_im_ind >= 0) return aEntry.f_im_ind;
  aEntry.f_im_ind = aEntry.isFolder ? 1 : aIcons.IconIndexForKey(ExtractExt(aEntry.NameView()));
  return aEntry.f_im_ind;
}
