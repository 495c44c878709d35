#include "report/ErrorAdvice.h"

#include <sqlite3.h>

#include "report/TSQLiteDatabase.h"

namespace ErrorAdvice {

QString For(const std::exception& aError) {
  const auto* engine = dynamic_cast<const ESQLiteError*>(&aError);
  if (!engine) return QString();
  switch (engine->Code() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("Another program is using the report: close it and try again.");
    case SQLITE_FULL:
      return QStringLiteral("The disk is full: make room on it and try again.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return QStringLiteral(
          "The report cannot be changed here: you have no permission to write it, or it lies on "
          "a disk that can only be read.");
    case SQLITE_CANTOPEN:
      return QStringLiteral(
          "The report cannot be reached: it may have been moved or deleted, or you have no "
          "permission to open it.");
    case SQLITE_NOTADB:
      return QStringLiteral("The file is not a report.");
    case SQLITE_CORRUPT:
      return QStringLiteral("The report is damaged.");
    case SQLITE_IOERR:
      return QStringLiteral("The disk could not be read or written: check that it is still there and try again.");
    default:
      return QString();
  }
}

QString Text(const std::exception& aError) {
  const QString text = QString::fromUtf8(aError.what());
  const QString advice = For(aError);
  return advice.isEmpty() ? text : text + QLatin1Char('\r') + advice;
}

}  // namespace ErrorAdvice
