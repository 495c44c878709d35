#include "browse/EntryPresentation.h"

#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <bit>
#include <cmath>
#include <type_traits>

#include "browse/DateTimeValue.h"
#include "browse/TDirectoryList.h"
#include "browse/TMimeGlobIndex.h"

namespace EntryPresentation {
namespace {
qint64 ceilKB(qint64 aBytes) {
  qint64 kb = aBytes / 1024;
  if (aBytes % 1024 > 0) ++kb;
  return kb;
}

char16_t foldLatin(char16_t aChar) { return (aChar >= u'a' && aChar <= u'z') ? char16_t(aChar - 32) : aChar; }

template <typename T>
int sign(T aLeft, T aRight) {
  return aLeft < aRight ? -1 : (aRight < aLeft ? 1 : 0);
}

// CompareNames for two Latin-1 or UTF-16 views.
template <typename L, typename R>
int compareFolded(L aLeft, R aRight) {
  const qsizetype common = qMin(aLeft.size(), aRight.size());
  for (qsizetype i = 0; i < common; ++i) {
    const char16_t a = foldLatin(TextUnit(aLeft[i]));
    const char16_t b = foldLatin(TextUnit(aRight[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return sign(aLeft.size(), aRight.size());
}
}  // namespace

QString ColumnTitle(int aColumn) {
  static const char* const titles[] = {"Name", "Size (KB)", "Create", "Update", "Access", "Type", "Folder"};
  return aColumn >= 0 && aColumn < FilesColumnCount ? QString::fromLatin1(titles[aColumn]) : QString();
}

QString GroupedNumberText(qint64 aValue) {
  const QString digits = QString::number(aValue);
  const int firstDigit = digits.startsWith(QChar('-')) ? 1 : 0;
  QString grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (int i = 0; i < digits.size(); ++i) {
    const int fromRight = int(digits.size()) - i;
    if (i > firstDigit && fromRight % 3 == 0) grouped += QChar(' ');
    grouped += digits[i];
  }
  return grouped;
}

QString SizeInKBText(qint64 aBytes) { return GroupedNumberText(ceilKB(aBytes)); }

QString SizeUnitText(qint64 aBytes) {
  // The locale's decimal separator, but no grouping: "1023.00 KB".
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  const double n = double(aBytes);
  if (aBytes < 1048576LL) return locale.toString(n / 1024, 'f', 2) + QStringLiteral(" KB");
  if (aBytes < 1073741824LL) return locale.toString(n / 1048576, 'f', 2) + QStringLiteral(" MB");
  if (aBytes < 1099511627776LL) return locale.toString(n / 1073741824, 'f', 2) + QStringLiteral(" GB");
  return locale.toString(n / 1099511627776.0, 'f', 2) + QStringLiteral(" TB");
}

QString SizeDisplayText(qint64 aBytes) {
  if (aBytes < 1048576LL) return SizeUnitText(aBytes);
  return QStringLiteral("%1 (%2 KB)").arg(SizeUnitText(aBytes), QString::number(ceilKB(aBytes)));
}

QString ShellTypeName(const QString& aKey) {
  static const QMimeDatabase mimes;
  static const TMimeGlobIndex globs = TMimeGlobIndex::FromSystem();
  // The MIME globs need a name before the extension: ".pdf" alone matches nothing.
  const QString probe = aKey.startsWith(QChar('.')) ? QStringLiteral("file") + aKey : aKey;
  QString name;
  if (globs.MayMatch(probe)) {
    const QMimeType type = mimes.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    if (!type.isDefault()) name = type.comment().left(80);
  }
  return name;
}

QString TTypeNames::Of(const QString& aKey) {
  const QString key = aKey.toLower();
  auto found = fNames.find(key);
  if (found == fNames.end()) found = fNames.insert(key, ShellTypeName(aKey));
  return *found;
}

QString FilesCellText(const TDirectoryList& aEntry, int aColumn) {
  TTypeNames types;
  return FilesCellText(aEntry, aColumn, types);
}

QString FilesCellText(const TDirectoryList& aEntry, int aColumn, TTypeNames& aTypes) {
  switch (aColumn) {
    case colName:
      return aEntry.Name();
    case colSize:
      return SizeInKBText(aEntry.size);
    case colCreate:
    case colUpdate:
    case colAccess: {
      const double value = aColumn == colCreate   ? aEntry.f_create
                           : aColumn == colUpdate ? aEntry.f_update
                                                  : aEntry.f_access;
      const QString text = DateTimeValueToText(value);
      return text.isEmpty() ? QStringLiteral("Error") : text;
    }
    case colType:
      return aEntry.isFolder ? QStringLiteral("Folder") : aTypes.Of(ExtractExt(aEntry.NameView()));
    default:
      return QString();
  }
}

int CompareNames(QAnyStringView aLeft, QAnyStringView aRight) {
  return aLeft.visit([&](auto aLeftText) {
    if constexpr (std::is_same_v<decltype(aLeftText), QUtf8StringView>) {
      return CompareNames(aLeftText.toString(), aRight);
    } else {
      return aRight.visit([&](auto aRightText) {
        if constexpr (std::is_same_v<decltype(aRightText), QUtf8StringView>)
          return compareFolded(aLeftText, QStringView(aRightText.toString()));
        else
          return compareFolded(aLeftText, aRightText);
      });
    }
  });
}

int CompareEntries(const TDirectoryList& aLeft, const TDirectoryList& aRight, int aColumn) {
  TTypeNames types;
  return CompareEntries(aLeft, aRight, aColumn, types);
}

int CompareEntries(const TDirectoryList& aLeft, const TDirectoryList& aRight, int aColumn, TTypeNames& aTypes) {
  switch (aColumn) {
    case colName:
      return CompareNames(aLeft.NameView(), aRight.NameView());
    case colSize:
      return sign(aLeft.size, aRight.size);
    case colCreate:
      return sign(aLeft.f_create, aRight.f_create);
    case colUpdate:
      return sign(aLeft.f_update, aRight.f_update);
    case colAccess:
      return sign(aLeft.f_access, aRight.f_access);
    case colType:
      if (aLeft.isFolder && aRight.isFolder) return 0;
      if (aLeft.isFolder) return 1000;
      if (aRight.isFolder) return -1000;
      return CompareNames(aTypes.Of(ExtractExt(aLeft.NameView())), aTypes.Of(ExtractExt(aRight.NameView())));
    default:
      return 0;
  }
}

std::optional<qint64> NumericSortKey(const TDirectoryList& aEntry, int aColumn) {
  // A date's bits, turned so that integers order as the dates do: negative
  // values count down from -1 instead of up; -0 is 0, as the dates compare.
  const auto dateKey = [](double aValue) -> std::optional<qint64> {
    if (std::isnan(aValue)) return std::nullopt;  // compares equal to anything: no order to keep
    const qint64 bits = std::bit_cast<qint64>(aValue == 0 ? 0.0 : aValue);
    return bits < 0 ? qint64(bits ^ 0x7FFFFFFFFFFFFFFFLL) : bits;
  };
  switch (aColumn) {
    case colSize:
      return aEntry.size;
    case colCreate:
      return dateKey(aEntry.f_create);
    case colUpdate:
      return dateKey(aEntry.f_update);
    case colAccess:
      return dateKey(aEntry.f_access);
    default:
      return std::nullopt;
  }
}

}  // namespace EntryPresentation
