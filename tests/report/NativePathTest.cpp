// Paths keep the bytes of names that are not UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringDecoder>

#include "common/NativePath.h"
#include "tests/support/TestSupport.h"

namespace {
struct TBytesCase {
  const char* what;
  QByteArray bytes;
};

// Every byte sequence comes back unchanged; valid UTF-8 reads as its text.
TEST(NativePath, BytesComeBackUnchanged) {
  const TBytesCase cases[] = {
      {"plain", "/home/anna/disk1.orcarep"},
      {"UTF-8", "/home/anna/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.orcarep"},
      {"Latin-1", "/home/anna/\xE9t\xE9.orcarep"},
      {"lone continuation and lead bytes",
       "a\x80"
       "b\xC3"
       "c\xFF"},
      {"overlong slash",
       "a\xC0\xAF"
       "b"},
      {"encoded surrogate",
       "a\xED\xB2\x80"
       "b"},
      {"beyond Unicode", "a\xF4\x90\x80\x80"},
      {"cut short at the end", "a\xE2\x82"},
      {"a character whose low half looks kept (U+10080)", "\xF0\x90\x82\x80\xE9"},
  };
  for (const TBytesCase& c : cases) {
    const QString path = NativePath::FromBytes(c.bytes);
    EXPECT_EQ(NativePath::ToBytes(path), c.bytes) << c.what;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(c.bytes);
    if (!utf8.hasError()) {
      EXPECT_EQ(path, text) << c.what;
    } else {
      EXPECT_NE(NativePath::Shown(path).indexOf(QChar::ReplacementCharacter), -1) << c.what;
    }
  }
}

// A file under a name that is not UTF-8 is found, listed, renamed into and
// removed under its own bytes, and its URL names those bytes.
TEST(NativePath, FilesAreReachedUnderTheirBytes) {
  TTestDir dir;
  const QString folder = NativePath::FromBytes(QFile::encodeName(dir.Root()) + "/f\xF6lder");
  ASSERT_EQ(::mkdir(NativePath::ToBytes(folder).constData(), 0700), 0);
  QString error;
  const QString temp = NativePath::CreateTempFile(folder, NativePath::FromBytes("\xE9t\xE9[1]."), error);
  ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
  EXPECT_TRUE(NativePath::Exists(temp));
  EXPECT_EQ(NativePath::FolderOf(temp), folder);
  EXPECT_EQ(NativePath::FilesMatching(
                folder, {NativePath::PatternFor(NativePath::FromBytes("\xE9t\xE9[1]")) + QStringLiteral(".??????")}),
            QStringList{temp});
  EXPECT_TRUE(NativePath::FilesMatching(folder, {NativePath::PatternFor(QStringLiteral("*"))}).isEmpty())
      << "a pattern made from a name matches that name only";
  EXPECT_EQ(NativePath::Canonical(temp), temp);
  EXPECT_TRUE(NativePath::LocalFileUrl(folder).toEncoded().endsWith("/f%F6lder"));
  EXPECT_TRUE(NativePath::Remove(temp));
  EXPECT_FALSE(NativePath::Exists(temp));
}
}  // namespace
