#include "common/NativePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStringDecoder>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace NativePath {
namespace {
constexpr char16_t kFirstKept = 0xDC80;  // the byte 0x80
constexpr char16_t kLastKept = 0xDCFF;   // the byte 0xFF

// The length of the valid UTF-8 sequence at aBytes[aAt], or 0.
qsizetype validSequence(QByteArrayView aBytes, qsizetype aAt) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(aBytes[i]); };
  const unsigned char lead = byte(aAt);
  qsizetype length = 0;
  char32_t min = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (aAt + length > aBytes.size()) return 0;
  for (qsizetype i = 1; i < length; ++i) {
    if ((byte(aAt + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(aAt + i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool isKept(char16_t aUnit) { return aUnit >= kFirstKept && aUnit <= kLastKept; }
}  // namespace

QString FromBytes(QByteArrayView aBytes) {
  QString path;
  path.reserve(aBytes.size());
  qsizetype run = 0;  // start of the valid text not yet appended
  for (qsizetype i = 0; i < aBytes.size();) {
    if (static_cast<unsigned char>(aBytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (const qsizetype length = validSequence(aBytes, i)) {
      i += length;
      continue;
    }
    path += QString::fromUtf8(aBytes.sliced(run, i - run));
    path += QChar(char16_t(0xDC00 + static_cast<unsigned char>(aBytes[i])));
    run = ++i;
  }
  path += QString::fromUtf8(aBytes.sliced(run));
  return path;
}

QByteArray ToBytes(const QString& aPath) {
  QByteArray bytes;
  bytes.reserve(aPath.size());
  qsizetype run = 0;
  for (qsizetype i = 0; i < aPath.size(); ++i) {
    const char16_t unit = aPath[i].unicode();
    // A kept byte is a lone surrogate: one after a high surrogate is half
    // of a character and stays text.
    if (!isKept(unit) || (i > 0 && QChar::isHighSurrogate(aPath[i - 1].unicode()))) continue;
    bytes += QStringView(aPath).sliced(run, i - run).toUtf8();
    bytes += char(unit - 0xDC00);
    run = i + 1;
  }
  bytes += QStringView(aPath).sliced(run).toUtf8();
  return bytes;
}

QString Shown(const QString& aPath) {
  QString shown = aPath;
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (isKept(shown[i].unicode()) && !(i > 0 && QChar::isHighSurrogate(shown[i - 1].unicode())))
      shown[i] = QChar::ReplacementCharacter;
  return shown;
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << FromBytes(QByteArrayView(argv[i]));
  return arguments;
}

QString Absolute(const QString& aPath) {
  if (aPath.isEmpty()) return aPath;
  QString path = aPath;
  if (!path.startsWith(QLatin1Char('/'))) {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (cwd) path = FromBytes(QByteArrayView(cwd.get())) + QLatin1Char('/') + path;
  }
  // Text only: the kept bytes are code units like any other here.
  return QDir::cleanPath(path);
}

QString Canonical(const QString& aPath, int* aError) {
  const QByteArray path = ToBytes(aPath);
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
  if (aError) *aError = real ? 0 : errno;
  return real ? FromBytes(QByteArrayView(real.get())) : QString();
}

QString FolderOf(const QString& aPath) {
  const QString path = Absolute(aPath);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString FileName(const QString& aPath) { return aPath.mid(aPath.lastIndexOf(QLatin1Char('/')) + 1); }

bool Exists(const QString& aPath) {
  struct stat status;
  return !aPath.isEmpty() && ::stat(ToBytes(aPath).constData(), &status) == 0;
}

bool Remove(const QString& aPath) { return ::unlink(ToBytes(aPath).constData()) == 0; }

unsigned Mode(const QString& aPath) {
  struct stat status;
  return ::stat(ToBytes(aPath).constData(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

bool IsWritable(const QString& aPath) { return ::access(ToBytes(aPath).constData(), W_OK) == 0; }

TOwnershipCalls& OwnershipCalls() {
  static TOwnershipCalls calls{
      [](const char* aPath, unsigned aMode) { return ::chmod(aPath, mode_t(aMode)); },
      [](const char* aPath, unsigned aUid, unsigned aGid) { return ::chown(aPath, uid_t(aUid), gid_t(aGid)); }};
  return calls;
}

namespace {
// The errors of a file system that keeps no owners or modes.
bool keepsNone(int aError) { return aError == ENOSYS || aError == ENOTSUP || aError == EOPNOTSUPP; }
}  // namespace

bool SetMode(const QString& aPath, unsigned aMode) {
  const QByteArray path = ToBytes(aPath);
  struct stat status;
  if (::stat(path.constData(), &status) != 0) return false;
  if ((status.st_mode & 07777) == aMode) return true;
  if (OwnershipCalls().chmod(path.constData(), aMode) == 0) return true;
  // Changing the mode of one's own file is refused only where none is kept.
  return keepsNone(errno) || errno == EPERM;
}

bool SetOwner(const QString& aPath, unsigned aUid, unsigned aGid) {
  const QByteArray path = ToBytes(aPath);
  struct stat status;
  if (::stat(path.constData(), &status) != 0) return false;
  if (status.st_uid == aUid && status.st_gid == aGid) return true;
  if (OwnershipCalls().chown(path.constData(), aUid, aGid) == 0) return true;
  // EPERM here is a real change that this process may not make.
  return keepsNone(errno);
}

int Open(const QString& aPath, int aFlags, unsigned aMode) {
  return ::open(ToBytes(aPath).constData(), aFlags | O_CLOEXEC, aMode);
}

QString CreateTempFile(const QString& aFolder, const QString& aPrefix, QString& aError) {
  QByteArray name = ToBytes(aFolder + QLatin1Char('/') + aPrefix) + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    aError = SystemError();
    return {};
  }
  ::close(fd);
  return FromBytes(name);
}

QString PatternFor(const QString& aName) {
  QString pattern;
  for (const QChar c : aName) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
      pattern += QLatin1Char('\\');
    pattern += c;
  }
  return pattern;
}

QStringList FilesMatching(const QString& aFolder, const QStringList& aPatterns) {
  QStringList files;
  std::unique_ptr<DIR, decltype(&::closedir)> folder(::opendir(ToBytes(aFolder).constData()), &::closedir);
  if (!folder) return files;
  std::vector<QByteArray> patterns;
  for (const QString& pattern : aPatterns) patterns.push_back(ToBytes(pattern));
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    for (const QByteArray& pattern : patterns)
      if (::fnmatch(pattern.constData(), entry->d_name, FNM_PERIOD) == 0) {
        files << aFolder + QLatin1Char('/') + FromBytes(QByteArrayView(entry->d_name));
        break;
      }
  }
  return files;
}

QUrl LocalFileUrl(const QString& aPath) {
  return QUrl::fromEncoded("file://" + ToBytes(Absolute(aPath)).toPercentEncoding("/"), QUrl::StrictMode);
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace NativePath
