#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "browse/DateTimeValue.h"
#include "browse/TDirectoryList.h"

namespace {
std::atomic<long> gLiveBlocks{0};

std::unique_ptr<TDirectoryList> Entry(qint64 aId, bool aIsFolder = false, qint64 aSize = 0,
                                      const QString& aName = QStringLiteral("name")) {
  const double when = EncodeDateTimeValue(QDate(2015, 5, 12), QTime(10, 20, 30));
  return TDirectoryList::Make(aName, aId, 1, aSize, aIsFolder, false, 32, when, when, when);
}

TEST(DirectoryList, StaysCompact) {
  RecordProperty("sizeof_TDirectoryList", int(sizeof(TDirectoryList)));
  std::printf("sizeof(TDirectoryList) = %zu\n", sizeof(TDirectoryList));
  EXPECT_LE(sizeof(TDirectoryList), 64u) << "the fixed part; a folder's node and children, then the name follow";
}

// The name lives behind the fixed fields: every length and character must
// come back as given, and the neighbours' names must not run into each other.
TEST(DirectoryList, NamesAreKeptWhole) {
  const QString names[] = {QString(),
                           QStringLiteral("a"),
                           QStringLiteral("Fotos \u00fc.jpg"),
                           QString::fromUtf8("\xF0\x9F\x93\xB7 \xE5\x86\x99\xE7\x9C\x9F.jpg"),
                           QString(5000, QChar(u'x')),
                           QStringLiteral("with\0nul").append(QChar(0))};
  for (const bool folder : {false, true}) {
    std::vector<std::unique_ptr<TDirectoryList>> entries;
    for (const QString& name : names) entries.push_back(TDirectoryList::Make(name, 1, 2, 3, folder, false, 0, 0, 0, 0));
    for (size_t i = 0; i < entries.size(); ++i) {
      if (folder) entries[i]->GetChildren();  // a folder's own part lies between the fields and the name
      EXPECT_EQ(entries[i]->Name(), names[i]) << i << (folder ? " folder" : " file");
      EXPECT_EQ(entries[i]->NameView().size(), names[i].size()) << i;
      EXPECT_EQ(entries[i]->id_parent, 2) << "the fixed fields stay as given";
    }
  }
}

// Files, most of the entries, have no room for a node or children.
TEST(DirectoryList, OnlyFoldersHoldANodeAndChildren) {
  const long before = gLiveBlocks;
  auto file = Entry(5, false);
  EXPECT_EQ(file->ChildrenIfAny(), nullptr);
  EXPECT_EQ(file->NodeInFoldTr(), nullptr);
  EXPECT_THROW(file->GetChildren(), std::logic_error);
  EXPECT_THROW(file->AdoptChild(Entry(6, false)), std::logic_error);
  EXPECT_THROW(file->SetNodeInFoldTr(nullptr), std::logic_error);
  file->DeleteChildren();
  EXPECT_EQ(gLiveBlocks - before, 1) << "the refused child was freed";

  auto folder = Entry(7, true);
  EXPECT_EQ(folder->NodeInFoldTr(), nullptr);
  auto* node = reinterpret_cast<TTreeNode*>(std::uintptr_t(0x1000));  // never dereferenced by the entry
  folder->SetNodeInFoldTr(node);
  folder->AdoptChild(Entry(8, false));
  EXPECT_EQ(folder->NodeInFoldTr(), node);
  EXPECT_EQ(folder->Name(), file->Name());
}

TEST(DirectoryList, CreateStoresTheValuesAndStartsTheCaches) {
  const double create = 1.5, update = 2.25, access = -1.25;
  const auto made =
      TDirectoryList::Make(QStringLiteral("report.orcarep"), 7, 3, 1234, true, true, -5, create, update, access);
  const TDirectoryList& e = *made;
  EXPECT_EQ(e.Name(), QStringLiteral("report.orcarep"));
  EXPECT_EQ(e.id, 7);
  EXPECT_EQ(e.id_parent, 3);
  EXPECT_EQ(e.size, 1234);
  EXPECT_TRUE(e.isFolder);
  EXPECT_TRUE(e.isDeleted);
  EXPECT_EQ(e.f_attr, -5);
  EXPECT_EQ(e.f_create, create);
  EXPECT_EQ(e.f_update, update);
  EXPECT_EQ(e.f_access, access);
  EXPECT_EQ(e.f_im_ind, -1);
  EXPECT_FALSE(e.HasCommentKnown());
  EXPECT_FALSE(e.HasCommentCached());
  EXPECT_EQ(e.NodeInFoldTr(), nullptr);
  EXPECT_EQ(e.ChildrenIfAny(), nullptr);
}

TEST(DirectoryList, SpecialIdsStartWithTheDriveImage) {
  EXPECT_EQ(GetSearchID(), 4294963199LL);
  EXPECT_EQ(GetSearchID(), 0xFFFFEFFFLL);
  EXPECT_GT(GetSearchID(), 0);
  EXPECT_EQ(RootEntryID, -1);
  const struct {
    qint64 id;
    qint32 image;
  } cases[] = {{-1, 0}, {4294963199LL, 0}, {4294963198LL, -1}, {0, -1}, {-2, -1}, {1, -1}};
  for (const auto& c : cases) EXPECT_EQ(Entry(c.id)->f_im_ind, c.image) << c.id;
}

TEST(DirectoryList, CommentFlagCanBeSetDirectly) {
  auto e = Entry(5);
  e->SetHasComment(true);
  EXPECT_TRUE(e->HasCommentKnown());
  EXPECT_TRUE(e->HasCommentCached());
  e->SetHasComment(false);
  EXPECT_TRUE(e->HasCommentKnown());
  EXPECT_FALSE(e->HasCommentCached());
}

TEST(DirectoryList, OwnsItsChildrenInLoadOrder) {
  auto root = Entry(-1, true);
  EXPECT_EQ(root->ChildrenIfAny(), nullptr);
  TDirectoryChildren& children = root->GetChildren();
  EXPECT_TRUE(children.empty());
  EXPECT_EQ(root->ChildrenIfAny(), &children);

  // The loader sizes the list and fills the slots.
  children.resize(3);
  root->AdoptChild(Entry(12), 1);
  root->AdoptChild(Entry(11), 0);
  root->AdoptChild(Entry(13), 2);
  TDirectoryList* appended = root->AdoptChild(Entry(14));
  TDirectoryList* beyond = root->AdoptChild(Entry(16), 5);
  ASSERT_EQ(children.size(), 6u);
  EXPECT_EQ(children[0]->id, 11);
  EXPECT_EQ(children[1]->id, 12);
  EXPECT_EQ(children[2]->id, 13);
  EXPECT_EQ(children[3].get(), appended);
  EXPECT_EQ(children[4], nullptr);
  EXPECT_EQ(children[5].get(), beyond);

  root->DeleteChildren();
  EXPECT_EQ(root->ChildrenIfAny(), nullptr);
  EXPECT_TRUE(root->GetChildren().empty());
  root->DeleteChildren();
  root->DeleteChildren();
}

// Blocks from the global allocator still in use: every entry, name and
// child list is one, so the count coming back shows that all of them went.
TEST(DirectoryList, DestroyingTheRootDestroysEveryLoadedEntry) {
  const long before = gLiveBlocks;
  {
    auto root = Entry(-1, true);
    for (int i = 0; i < 5; ++i) {
      TDirectoryList* folder = root->AdoptChild(Entry(i + 1, true));
      for (int k = 0; k < 5; ++k) folder->AdoptChild(Entry(100 * (i + 1) + k, false));
      folder->AdoptChild(Entry(1000 + i, true))->GetChildren();  // a loaded, empty folder
    }
    EXPECT_GE(gLiveBlocks - before, 36) << "36 entries are alive";
  }
  EXPECT_EQ(gLiveBlocks, before);

  {
    auto root = Entry(-1, true);
    root->AdoptChild(Entry(1, true))->AdoptChild(Entry(2, false));
    root->DeleteChildren();
    EXPECT_EQ(gLiveBlocks - before, 1) << "the root alone: its child list is made again only when asked for";
    auto alone = Entry(3, false);
    alone.reset();
    root.reset();
  }
  EXPECT_EQ(gLiveBlocks, before);
}

TEST(DirectoryList, AVeryDeepChainIsDestroyedWithoutRecursion) {
  constexpr int kDepth = 200000;
  auto root = Entry(-1, true);
  TDirectoryList* tip = root.get();
  for (int i = 1; i <= kDepth; ++i) tip = tip->AdoptChild(Entry(i, true));
  root.reset();  // a recursive destructor would need far more than the default stack
  SUCCEED();
}

TEST(ExtractExt, IsTheTextFromTheLastDot) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"readme", "readme"},
      {"README", "README"},
      {".profile", ".profile"},
      {"archive.tar.gz", ".gz"},
      {"a.TXT", ".TXT"},
      {"b.txt", ".txt"},
      {"trailing.", "."},
      {"", ""},
      {"no ext here", "no ext here"},
      {"x.y.", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractExt(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
  // Keys compare without regard to case in the icon list: a.TXT and b.txt share one image.
  EXPECT_EQ(ExtractExt(QStringLiteral("a.TXT")).compare(ExtractExt(QStringLiteral("b.txt")), Qt::CaseInsensitive), 0);
}

}  // namespace

// The counting allocator of the destruction test.
void* operator new(std::size_t aSize) {
  void* block = std::malloc(aSize ? aSize : 1);
  if (!block) throw std::bad_alloc();
  ++gLiveBlocks;
  return block;
}
void operator delete(void* aBlock) noexcept {
  if (!aBlock) return;
  --gLiveBlocks;
  std::free(aBlock);
}
void operator delete(void* aBlock, std::size_t) noexcept { operator delete(aBlock); }
