#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QStringList>

#include "fuzz/FuzzSupport.h"

// Checks a built search statement the way the main window uses it: the text
// is ASCII, it prepares on a small report, its placeholders are exactly the
// parameters (named ":k" or the k-th "?"), and with every parameter bound as
// text it runs to its end. Prepare failures are findings unless aMayBeRefused.
inline void CheckSearchStatement(const QByteArray& aQuery, const QStringList& aParameters, bool aMayBeRefused) {
  static sqlite3* db = [] {
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    sqlite3_exec(handle, kFuzzDriveTable, nullptr, nullptr, nullptr);
    return handle;
  }();
  for (const char c : aQuery) FUZZ_CHECK(uchar(c) < 0x80, aQuery.left(200));
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, aQuery.constData(), int(aQuery.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    FUZZ_CHECK(aMayBeRefused, aQuery.left(300) + " -> " + sqlite3_errmsg(db));
    return;
  }
  FUZZ_CHECK(stmt != nullptr, aQuery.left(200));
  // Nothing but blanks after the one statement: no second statement hides in the text.
  for (const char* p = tail; *p; ++p) FUZZ_CHECK(*p == ' ', aQuery.left(300));
  FUZZ_CHECK(sqlite3_bind_parameter_count(stmt) == aParameters.size(), aQuery.left(300));
  for (int k = 0; k < aParameters.size(); ++k) {
    const char* name = sqlite3_bind_parameter_name(stmt, k + 1);
    FUZZ_CHECK(name == nullptr || QByteArray(name) == ":" + QByteArray::number(k), aQuery.left(300));
    const QByteArray value = aParameters[k].toUtf8();
    FUZZ_CHECK(sqlite3_bind_text(stmt, k + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK,
               aQuery.left(200));
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  FUZZ_CHECK(step == SQLITE_DONE, aQuery.left(300) + " -> " + sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
}
