#include "tools/TDirectoryEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/NativePath.h"
#include "tools/ReportDateText.h"

namespace fs = std::filesystem;

namespace {

// What one lstat-like look at an entry tells.
struct TEntryInfo {
  std::string name;  // bytes as the file system holds them
  bool isFolder = false;
  qint64 size = 0;
  qint64 mode = 0;
  std::time_t created = 0, updated = 0, accessed = 0;
  quint64 device = 0, inode = 0;
};

bool examine(const std::string& aPath, TEntryInfo& aInfo) {
  struct statx sx {};
  if (statx(AT_FDCWD, aPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  aInfo.isFolder = S_ISDIR(sx.stx_mode);
  aInfo.size = aInfo.isFolder ? 0 : qint64(sx.stx_size);
  aInfo.mode = sx.stx_mode & 07777;
  aInfo.created = (sx.stx_mask & STATX_BTIME) ? std::time_t(sx.stx_btime.tv_sec) : std::time_t(sx.stx_ctime.tv_sec);
  aInfo.updated = std::time_t(sx.stx_mtime.tv_sec);
  aInfo.accessed = std::time_t(sx.stx_atime.tv_sec);
  aInfo.device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  aInfo.inode = sx.stx_ino;
  return true;
}

bool canList(const std::string& aPath) { return faccessat(AT_FDCWD, aPath.c_str(), R_OK | X_OK, AT_EACCESS) == 0; }

class TWalk {
public:
  TWalk(const TRowSink& aSink, std::vector<std::pair<quint64, quint64>> aExcluded)
      : fSink(aSink), fExcluded(std::move(aExcluded)) {}

  // Lists aFolder, writes its contents and returns their total size.
  qint64 Folder(const fs::path& aFolder, qint64 aFolderId) {
    std::vector<TEntryInfo> entries;
    std::error_code ec;
    fs::directory_iterator it(aFolder, ec);
    if (ec) {
      ++fSkipped;  // listed a moment ago, unreadable now
      return 0;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      TEntryInfo info;
      info.name = it->path().filename().native();
      const std::string path = it->path().native();
      if (!examine(path, info) || (info.isFolder && !canList(path))) {
        ++fSkipped;
        continue;
      }
      if (IsExcluded(info)) continue;
      entries.push_back(std::move(info));
    }
    if (ec) ++fSkipped;
    std::sort(entries.begin(), entries.end(), [](const TEntryInfo& a, const TEntryInfo& b) { return a.name < b.name; });

    const qint64 firstId = fNextId;
    fNextId += qint64(entries.size());
    qint64 total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].isFolder) continue;
      Emit(entries[i], firstId + qint64(i), aFolderId, std::nullopt);
      total += entries[i].size;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].isFolder) continue;
      const qint64 id = firstId + qint64(i);
      const qint64 contents = Folder(aFolder / entries[i].name, id);
      Emit(entries[i], id, aFolderId, contents);
      total += contents;
    }
    return total;
  }

  qint64 Skipped() const { return fSkipped; }

private:
  bool IsExcluded(const TEntryInfo& aInfo) const {
    return std::find(fExcluded.begin(), fExcluded.end(), std::make_pair(aInfo.device, aInfo.inode)) != fExcluded.end();
  }

  void Emit(const TEntryInfo& aInfo, qint64 aId, qint64 aParent, std::optional<qint64> aContents) {
    TReportRow row;
    row.id = aId;
    row.parent = aParent;
    row.isFolder = aInfo.isFolder;
    // The name's own bytes, UTF-8 or not, as the drive holds them.
    row.name = NativePath::FromBytes(QByteArrayView(aInfo.name.data(), qsizetype(aInfo.name.size())));
    row.size = aInfo.size;
    row.attr = aInfo.mode;
    row.created = ReportDateTextFromLocal(aInfo.created);
    row.updated = ReportDateTextFromLocal(aInfo.updated);
    row.accessed = ReportDateTextFromLocal(aInfo.accessed);
    row.childrenSize = aContents;
    fSink(row);
  }

  const TRowSink& fSink;
  std::vector<std::pair<quint64, quint64>> fExcluded;
  qint64 fNextId = 1;
  qint64 fSkipped = 0;
};

}  // namespace

TDirectoryEntries::TDirectoryEntries(const QString& aRoot, const QStringList& aExcludedFiles)
    : fRoot(aRoot), fExcludedFiles(aExcludedFiles) {}

void TDirectoryEntries::Generate(const TRowSink& aSink) {
  const std::string root = NativePath::ToBytes(fRoot).toStdString();
  struct stat st {};
  // The root itself may be reached through a symbolic link.
  if (fRoot.isEmpty() || ::stat(root.c_str(), &st) != 0)
    throw std::runtime_error("cannot find the folder " + fRoot.toStdString());
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(fRoot.toStdString() + " is not a folder");
  if (!canList(root)) throw std::runtime_error("cannot read the folder " + fRoot.toStdString());

  std::vector<std::pair<quint64, quint64>> excluded;
  for (const QString& file : fExcludedFiles) {
    TEntryInfo info;
    if (examine(NativePath::ToBytes(file).toStdString(), info)) excluded.emplace_back(info.device, info.inode);
  }
  TWalk walk(aSink, std::move(excluded));
  walk.Folder(fs::path(root), -1);
  fSkipped = walk.Skipped();
}
