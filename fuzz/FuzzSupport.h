#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Shared pieces of the fuzz targets. The targets build with clang's libFuzzer
// (fuzz/CMakeLists.txt) and, with ReplayMain.cpp, with any compiler as
// programs that run the seed and regression files once (tests/reliability).

// Where the targets write their report files: memory (/dev/shm) when the
// system has it, since every input writes and syncs a file; else /tmp.
inline QString FuzzWorkFolder() {
  return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
}

// Ends the run with a finding: libFuzzer keeps the input that got here.
[[noreturn]] inline void FuzzFail(const char* aWhat, const QByteArray& aDetail) {
  std::fprintf(stderr, "FUZZ FINDING: %s -- %s\n", aWhat, aDetail.constData());
  std::fflush(stderr);
  std::abort();
}
#define FUZZ_CHECK(cond, detail)            \
  do {                                      \
    if (!(cond)) FuzzFail(#cond, (detail)); \
  } while (0)

// Reads the fuzzer's bytes in order, from the front, as values; past the end
// everything reads as zero. TFuzzSeed writes the same layout, so seeds can be
// made for a target's decoding.
class TFuzzInput {
public:
  TFuzzInput(const uint8_t* aData, size_t aSize) : fData(aData), fSize(aSize) {}

  uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }
  bool Bool() { return Byte() & 1; }
  // A value in [aMin, aMax] from as many bytes as the range needs (little-endian).
  int64_t InRange(int64_t aMin, int64_t aMax) {
    const uint64_t range = uint64_t(aMax) - uint64_t(aMin);
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += 8) value |= uint64_t(Byte()) << shift;
    if (range != UINT64_MAX) value %= range + 1;
    return int64_t(uint64_t(aMin) + value);
  }
  int64_t Int64() { return InRange(INT64_MIN, INT64_MAX); }
  // Up to aMax bytes: a length (as InRange) and then the bytes.
  QByteArray Bytes(int aMax) {
    const size_t length = std::min(size_t(InRange(0, aMax)), fSize - std::min(fAt, fSize));
    QByteArray bytes(reinterpret_cast<const char*>(fData + fAt), qsizetype(length));
    fAt += length;
    return bytes;
  }
  // A text in one of three ways, so that every kind of text a user or a
  // damaged report can produce comes up: UTF-8 (with invalid sequences), raw
  // UTF-16 (with lone surrogates and NULs) or Latin-1.
  QString Text(int aMaxBytes) {
    const int kind = int(InRange(0, 2));
    const QByteArray bytes = Bytes(aMaxBytes);
    if (kind == 0) return QString::fromUtf8(bytes);
    if (kind == 1) {
      QString text(bytes.size() / 2, Qt::Uninitialized);
      std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * 2);
      return text;
    }
    return QString::fromLatin1(bytes);
  }
  QByteArray Rest() {
    QByteArray rest(reinterpret_cast<const char*>(fData + std::min(fAt, fSize)),
                    qsizetype(fSize - std::min(fAt, fSize)));
    fAt = fSize;
    return rest;
  }

private:
  const uint8_t* fData;
  size_t fSize;
  size_t fAt = 0;
};

// Writes inputs that TFuzzInput reads back as the given values.
class TFuzzSeed {
public:
  TFuzzSeed& Byte(uint8_t aValue) {
    fBytes += char(aValue);
    return *this;
  }
  TFuzzSeed& Bool(bool aValue) { return Byte(aValue ? 1 : 0); }
  TFuzzSeed& InRange(int64_t aValue, int64_t aMin, int64_t aMax) {
    const uint64_t range = uint64_t(aMax) - uint64_t(aMin);
    const uint64_t value = uint64_t(aValue) - uint64_t(aMin);
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += 8) Byte(uint8_t(value >> shift));
    return *this;
  }
  TFuzzSeed& Int64(int64_t aValue) { return InRange(aValue, INT64_MIN, INT64_MAX); }
  TFuzzSeed& Bytes(const QByteArray& aBytes, int aMax) {
    InRange(aBytes.size(), 0, aMax);
    fBytes += aBytes;
    return *this;
  }
  // A UTF-8 text (kind 0 of TFuzzInput::Text).
  TFuzzSeed& Text(const QString& aText, int aMaxBytes) {
    InRange(0, 0, 2);
    return Bytes(aText.toUtf8(), aMaxBytes);
  }
  TFuzzSeed& Raw(const QByteArray& aBytes) {
    fBytes += aBytes;
    return *this;
  }
  const QByteArray& Data() const { return fBytes; }

private:
  QByteArray fBytes;
};

// The drive table as the recovery tool writes it, with three rows, for
// statements that must prepare and run.
inline constexpr const char* kFuzzDriveTable =
    "CREATE TABLE struct_drive_table (ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, IS_DELETED INTEGER, "
    "F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, F_UPDATE TEXT, F_ACCESS TEXT, F_FLAGS INTEGER, "
    "F_CHILDREN_SIZE INTEGER, F_FIRST_CLUSTER INTEGER);"
    "INSERT INTO struct_drive_table VALUES (1, -1, 1, 0, 'Docs', 0, 16, '2015-05-12 10:20:30', '2015-05-12 10:20:30', "
    "'2015-05-12 10:20:30', 0, 5, 0);"
    "INSERT INTO struct_drive_table VALUES (2, 1, 0, 1, 'a.txt', 5, 32, '2016-01-01 00:00:00', '2016-01-01 00:00:00', "
    "'2016-01-01 00:00:00', 0, NULL, 0);"
    "INSERT INTO struct_drive_table VALUES (3, -1, 0, 0, '50%_off.txt', 3000, 32, '2017-07-07 07:07:07', "
    "'2017-07-07 07:07:07', '2017-07-07 07:07:07', 0, NULL, 0);";
