#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>

#include "browse/EntryPresentation.h"
#include "browse/TMimeGlobIndex.h"

TEST(MimeGlobIndex, WildcardMatch) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.so.[0-9]*", "libz.so.1", true},
      {"*.so.[0-9]*", "libz.so.x", false},
      {"*.so.[0-9]*", "libz.so.12.3", true},
      {"readme*", "readme", true},
      {"readme*", "readme.txt", true},
      {"readme*", "xreadme", false},
      {"*~", "notes.txt~", true},
      {"*~", "notes.txt", false},
      {"[0-9][0-9][0-9].vdr", "001.vdr", true},
      {"[0-9][0-9][0-9].vdr", "01a.vdr", false},
      {"*.anim[1-9j]", "x.animj", true},
      {"*.anim[1-9j]", "x.anim0", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"[!a]x", "bx", true},
      {"[!a]x", "ax", false},
      {"[^a]x", "ax", false},
      {"[]a]", "]", true},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"*", "", true},
      {"?", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMimeGlobIndex::WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.match)
        << c.pattern << " ~ " << c.name;
}

TEST(MimeGlobIndex, MayMatchReadsEveryKindOfGlob) {
  TMimeGlobIndex index;
  EXPECT_FALSE(index.Loaded());
  EXPECT_TRUE(index.MayMatch(u"anything")) << "an unloaded index must send every name to the database";

  index.AddGlobs2(
      "# comment line\n"
      "50:image/jpeg:*.jpg\n"
      "50:application/x-compressed-tar:*.tar.gz\n"
      "50:text/x-csrc:*.C:cs\n"
      "10:text/x-makefile:makefile\n"
      "10:text/x-readme:README*\n"
      "\n"
      "bad line\n");
  ASSERT_TRUE(index.Loaded());
  const struct {
    const char* name;
    bool may;
  } cases[] = {
      {"photo.jpg", true}, {"PHOTO.JPG", true}, {"a.b.jpg", true},      {"x.tar.gz", true},  {"x.gz", false},
      {"prog.c", true},    {"Makefile", true},  {"makefile.am", false}, {"README.md", true}, {"Readme", true},
      {"data 12", false},  {"jpg", false},      {"x.jpeg", false},      {".jpg", true},      {"file.x123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(index.MayMatch(QString::fromUtf8(c.name)), c.may) << c.name;
  EXPECT_TRUE(index.MayMatch(QString::fromUtf8("\xF0\x9F\x93\xB7 snapshot"))) << "surrogates go to the database";

  index.AddGlobs2("50:x/y:*.\\[\n");
  EXPECT_FALSE(index.Loaded()) << "an escape is syntax the index does not read";
  EXPECT_TRUE(index.MayMatch(u"data 12"));
}

// The index may only skip names the system's database gives its default type
// to: every glob of the system, made into a name, and a spread of ordinary
// names are checked against the database itself.
TEST(MimeGlobIndex, AgreesWithTheSystemDatabase) {
  const TMimeGlobIndex index = TMimeGlobIndex::FromSystem();
  if (!index.Loaded()) GTEST_SKIP() << "no readable MIME glob files on this system";
  QStringList names = {"data 12",    "file.x123",     "Makefile",     "GNUmakefile",        "README.md", "photo.JPG",
                       "a.tar.gz",   "libz.so.6",     "notes~",       "ChangeLog",          "123.vdr",   "x.anim7",
                       "core",       "x.1",           "foo,v",        "Photo archive 2004", "file.docx", "install.log",
                       "~$doc.docx", "version.1.2.3", "my.thing.old", "CMakeLists.txt"};
  for (const QString& path : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "mime/globs2")) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split(':');
      if (line.startsWith('#') || fields.size() < 3 || fields[2].contains("[!") || fields[2].contains("[^")) continue;
      QString name = QString::fromUtf8(fields[2]);
      name.replace(u'*', QStringLiteral("x")).replace(u'?', u'a');
      for (qsizetype open; (open = name.indexOf(u'[')) >= 0;)
        name = name.left(open) + name[open + 1] + name.mid(name.indexOf(u']', open + 2) + 1);
      names << name << "file" + name.mid(name.lastIndexOf(u'.'));
    }
  }
  const QMimeDatabase mimes;
  int skipped = 0;
  for (const QString& name : names) {
    if (index.MayMatch(name)) continue;
    ++skipped;
    EXPECT_TRUE(mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).isDefault()) << name.toStdString();
  }
  EXPECT_GE(skipped, 3) << "ordinary names without a known extension are answered without the database";
}

// The type text of the Type column is the database's comment, empty for the
// default type, whether or not the index answered.
TEST(MimeGlobIndex, TypeNamesMatchTheDatabase) {
  const QMimeDatabase mimes;
  for (const char* key : {".jpg", ".PDF", ".x123", "data 12", "Makefile", ".tar.gz", ".gz"}) {
    const QString text = QString::fromUtf8(key);
    const QString probe = text.startsWith(u'.') ? "file" + text : text;
    const QMimeType type = mimes.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    EXPECT_EQ(EntryPresentation::ShellTypeName(text), type.isDefault() ? QString() : type.comment().left(80)) << key;
  }
}
