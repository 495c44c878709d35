#include "tests/tools/ReportFileReading.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <ostream>

#include "report/TSQLiteDatabase.h"

std::vector<TReportRow> ReadRows(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement s = db.Prepare(
      "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
      "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table ORDER BY rowid;");
  std::vector<TReportRow> rows;
  while (s.Step()) {
    TReportRow r;
    r.id = s.ColumnInt64(0);
    r.parent = s.ColumnInt64(1);
    r.isFolder = s.ColumnInt64(2) == 1;
    r.isDeleted = s.ColumnInt64(3) == 1;
    r.name = s.ColumnText(4);
    r.size = s.ColumnInt64(5);
    r.attr = s.ColumnInt64(6);
    r.created = s.ColumnText(7);
    r.updated = s.ColumnText(8);
    r.accessed = s.ColumnText(9);
    r.flags = s.ColumnInt64(10);
    if (!s.ColumnIsNull(11)) r.childrenSize = s.ColumnInt64(11);
    rows.push_back(r);
  }
  return rows;
}

QMap<QString, QVariant> ReadInformation(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement s = db.Prepare("SELECT field_Name, value FROM information;");
  QMap<QString, QVariant> items;
  while (s.Step()) {
    if (s.ColumnType(1) == SQLITE_INTEGER)
      items.insert(s.ColumnText(0), QVariant(s.ColumnInt64(1)));
    else
      items.insert(s.ColumnText(0), QVariant(s.ColumnText(1)));
  }
  return items;
}

QByteArray Inflate(const QByteArray& aPacked) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    ADD_FAILURE() << "inflateInit failed";
    return {};
  }
  QByteArray result;
  std::vector<char> piece(1 << 14);
  qsizetype offset = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      const qsizetype take = std::min<qsizetype>(aPacked.size() - offset, 1 << 14);
      if (take == 0) break;
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aPacked.constData() + offset));
      zs.avail_in = uInt(take);
      offset += take;
    }
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = uInt(piece.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    result.append(piece.data(), qsizetype(piece.size() - zs.avail_out));
  }
  const qsizetype unread = aPacked.size() - offset + zs.avail_in;
  inflateEnd(&zs);
  EXPECT_EQ(rc, Z_STREAM_END) << "the zlib stream is broken or incomplete";
  EXPECT_EQ(unread, 0) << "bytes follow the zlib stream";
  return result;
}

void PrintTo(const TReportRow& r, std::ostream* aOut) {
  *aOut << "{id " << r.id << ", parent " << r.parent << (r.isFolder ? ", folder" : ", file")
        << (r.isDeleted ? ", deleted" : "") << ", \"" << r.name.toStdString() << "\", size " << r.size << ", attr "
        << r.attr << ", " << r.created.toStdString() << " / " << r.updated.toStdString() << " / "
        << r.accessed.toStdString() << ", flags " << r.flags << ", children "
        << (r.childrenSize ? std::to_string(*r.childrenSize) : std::string("NULL")) << "}";
}
