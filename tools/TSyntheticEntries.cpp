#include "tools/TSyntheticEntries.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tools/ReportDateText.h"
#include "tools/TSplitMix64.h"

namespace {

// ---- names ------------------------------------------------------------------

using TWordList = std::vector<QString>;

TWordList wordList(std::initializer_list<const char*> aUtf8) {
  TWordList list;
  for (const char* w : aUtf8) list.push_back(QString::fromUtf8(w));
  return list;
}

// The vocabulary, converted to QString once.
struct TWords {
  TWordList nouns =
      wordList({"report",  "budget",  "summary", "letter", "plan",   "contract", "notes",    "holiday",
                "project", "meeting", "invoice", "recipe", "thesis", "manual",   "schedule", "garden",
                "family",  "travel",  "school",  "tax",    "party",  "house",    "car",      "insurance"});
  TWordList adjectives = wordList({"Annual", "Final", "Old", "New", "Draft", "Monthly", "Personal", "Shared", "Backup",
                                   "Scanned", "Signed", "Quarterly", "Private", "Important"});
  TWordList occasions = wordList(
      {"Holiday", "Birthday", "Wedding", "Beach", "Christmas", "Summer", "Ski trip", "Graduation", "Garden", "Zoo"});
  TWordList artists = wordList({"The Kestrels", "Blue Harbour", "Nordlicht", "Mira Sol", "Paper Lanterns", "Los Días",
                                "Ørsted Quartet", "Kite Runner Band"});
  TWordList titles = wordList({"Morning Light", "Northern Road", "Sommerregen", "Café du soir", "Letters Home",
                               "Paper Boats", "Midnight Train", "Señorita", "Blue", "Over the Hills"});
  TWordList people = wordList({"Anna", "Jürgen", "Zoë", "Marco", "Olga", "Søren", "Chloé", "Tom", "Ivan", "Mei"});
  TWordList documentExtensions = wordList({"docx", "doc", "pdf", "odt", "rtf", "txt"});
  TWordList foreignDocuments =
      wordList({"Résumé", "Übersicht", "Отчёт", "会议记录", "Café menu", "Straße und Hausnummer", "Ångström data",
                "Σημειώσεις", "Příloha", "Contrato de alquiler"});
  TWordList textFiles = wordList({"todo.txt", "notes.txt", "readme.txt", "passwords.txt", "shopping list.txt"});
  TWordList programFiles = wordList({"setup.exe", "install.exe", "uninstall.exe", "update.exe", "config.ini",
                                     "desktop.ini", "Thumbs.db", "error.log", "autorun.inf", "settings.json"});
  TWordList plainNames =
      wordList({"README", "Makefile", "LICENSE", "CHANGES", "core", "notes", "Dockerfile", "TODO", "INSTALL"});
  TWordList dotNames = wordList({".bashrc", ".profile", ".hidden", ".gitignore", ".config", ".DS_Store"});
  TWordList foreignPlain = wordList({"ïndex", "Übung", "заметки", "ノート", "Ärger", "façade"});
  TWordList topFolders = wordList({"Documents", "Photos", "Music", "Videos", "Downloads", "Projects", "Program Files",
                                   "Users", "Backup", "Games", "Windows", "Archive", "Old photos", "Фотографии",
                                   "Téléchargements", "Work", "School", "Recovered"});
  TWordList subFolders =
      wordList({"Photo album", "Work",     "Invoices",      "Scans",        "New folder", "Camera Roll", "Screenshots",
                "misc.old",    "Über uns", "Résumés",       "src",          "bin",        "docs",        "cache",
                "Temp",        "Drafts",   "Family photos", "Проекты",      "My Music",   "Letters",     "Receipts",
                "Wallpapers",  "old",      "export",        "Mobile photos"});
};

const TWords& words() {
  static const TWords w;
  return w;
}

const QString& pick(TSplitMix64& r, const TWordList& aList) { return aList[r.Below(aList.size())]; }

QString num(qint64 aValue, int aWidth = 0) { return QString::number(aValue).rightJustified(aWidth, QLatin1Char('0')); }

QString lowered(const QString& aText) { return aText.toLower(); }

QString year(TSplitMix64& r) { return num(r.Between(2004, 2024)); }

// What a file is; decides its name pattern and its size range.
enum class TKind { Photo, Document, Music, Video, Archive, Program, Plain };

// Shares in percent, in the order of TKind.
constexpr int kKindShares[] = {22, 30, 12, 5, 6, 17, 8};

QString photoName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(10)) {
    case 0:
      return "IMG_" + num(r.Between(1, 9999), 4) + ".JPG";
    case 1:
      return "IMG_" + num(r.Between(1, 9999), 4) + ".jpg";
    case 2:
      return "DSC" + num(r.Between(1, 99999), 5) + ".JPG";
    case 3:
      return "photo_" + num(r.Between(1, 999), 3) + ".jpg";
    case 4:
      return "Photo " + num(r.Between(1, 300)) + ".jpeg";
    case 5:
      return pick(r, w.occasions) + " photo " + num(r.Between(1, 60)) + ".jpg";
    case 6:
      return "Screenshot " + num(r.Between(1, 999)) + ".png";
    case 7:
      return QString::fromUtf8("Фото ") + num(r.Between(1, 500)) + ".jpg";
    case 8:
      return "scan_" + num(r.Between(1, 999), 3) + ".png";
    default:
      return "IMG_" + year(r) + num(r.Between(1, 12), 2) + num(r.Between(1, 28), 2) + "_" +
             num(r.Between(0, 235959), 6) + ".heic";
  }
}

QString documentName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(12)) {
    case 0:
      return pick(r, w.adjectives) + " " + pick(r, w.nouns) + "." + pick(r, w.documentExtensions);
    case 1:
      return "Invoice " + num(r.Between(1, 9999), 4) + ".pdf";
    case 2:
      return pick(r, w.nouns) + "_" + year(r) + ".pdf";
    case 3:
      return pick(r, w.nouns) + " notes.txt";
    case 4:
      return "Budget " + year(r) + ".xlsx";
    case 5:
      return "Presentation " + num(r.Between(1, 40)) + ".pptx";
    case 6:
      return "data_" + num(r.Between(1, 999), 3) + ".csv";
    case 7:
      return pick(r, w.foreignDocuments) + "." + pick(r, w.documentExtensions);
    case 8:
      return "Photo album " + year(r) + ".pdf";
    case 9:
      return "letter to " + pick(r, w.people) + ".docx";
    case 10:
      return pick(r, w.textFiles);
    default:
      return "Scan " + year(r) + "-" + num(r.Between(1, 12), 2) + "-" + num(r.Between(1, 28), 2) + ".pdf";
  }
}

QString musicName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(6)) {
    case 0:
      return "Track " + num(r.Between(1, 24), 2) + ".mp3";
    case 1:
      return num(r.Between(1, 20), 2) + " - " + pick(r, w.titles) + ".mp3";
    case 2:
      return pick(r, w.artists) + " - " + pick(r, w.titles) + ".mp3";
    case 3:
      return pick(r, w.titles) + ".flac";
    case 4:
      return "voice memo " + num(r.Between(1, 200)) + ".m4a";
    default:
      return pick(r, w.titles) + " (live).wav";
  }
}

QString videoName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(5)) {
    case 0:
      return "VID_" + num(r.Between(1, 9999), 4) + ".mp4";
    case 1:
      return pick(r, w.occasions) + " " + year(r) + ".mp4";
    case 2:
      return "clip " + num(r.Between(1, 300)) + ".mov";
    case 3:
      return pick(r, w.titles) + ".mkv";
    default:
      return "MVI_" + num(r.Between(1, 9999), 4) + ".AVI";
  }
}

QString archiveName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(6)) {
    case 0:
      return "backup." + year(r) + "." + num(r.Between(1, 12), 2) + ".zip";
    case 1:
      return "archive " + num(r.Between(1, 99)) + ".zip";
    case 2:
      return pick(r, w.nouns) + ".rar";
    case 3:
      return "photos " + year(r) + ".7z";
    case 4:
      return "src-" + num(r.Between(0, 4)) + "." + num(r.Between(0, 20)) + "." + num(r.Between(0, 9)) + ".tar.gz";
    default:
      return QStringLiteral("old stuff.zip");
  }
}

QString programName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(8)) {
    case 0:
      return pick(r, w.nouns) + ".dll";
    case 1:
      return "lib" + pick(r, w.nouns) + ".so." + num(r.Between(0, 9));
    case 2:
      return "install " + num(r.Between(1, 99)) + ".log";
    case 3:
      return "~$" + pick(r, w.nouns) + " " + num(r.Between(1, 99)) + ".docx";
    case 4:
      return "cache_" + num(r.Between(0, 9999), 4) + ".dat";
    case 5:
      return QString::number(r.Next() & 0xFFFFFFFFu, 16).toUpper().rightJustified(8, QLatin1Char('0')) + ".tmp";
    case 6:
      return pick(r, w.nouns) + ".exe";
    default:
      return pick(r, w.programFiles);
  }
}

QString plainName(TSplitMix64& r) {
  const TWords& w = words();
  switch (r.Below(8)) {
    case 0:
      return pick(r, w.plainNames);
    case 1:
      return "data " + num(r.Between(1, 999));
    case 2:
      return pick(r, w.dotNames);
    case 3:
      return "version." + num(r.Between(1, 5)) + "." + num(r.Between(0, 12)) + "." + num(r.Between(0, 30));
    case 4:
      return "my." + pick(r, w.nouns) + ".old";
    case 5:
      return "Photo archive " + year(r);
    case 6:
      return pick(r, w.foreignPlain);
    default:
      return pick(r, w.nouns) + " " + lowered(pick(r, w.adjectives));
  }
}

QString fileName(TKind aKind, TSplitMix64& r) {
  switch (aKind) {
    case TKind::Photo:
      return photoName(r);
    case TKind::Document:
      return documentName(r);
    case TKind::Music:
      return musicName(r);
    case TKind::Video:
      return videoName(r);
    case TKind::Archive:
      return archiveName(r);
    case TKind::Program:
      return programName(r);
    case TKind::Plain:
      break;
  }
  return plainName(r);
}

QString folderName(bool aTopLevel, TSplitMix64& r) {
  const TWords& w = words();
  if (aTopLevel) return pick(r, w.topFolders);
  switch (r.Below(12)) {
    case 0:
      return year(r);
    case 1:
      return "Holiday photos " + year(r);
    case 2:
      return pick(r, w.adjectives) + " " + pick(r, w.nouns) + "s";
    case 3:
      return pick(r, w.nouns) + " " + num(r.Between(1, 50));
    case 4:
      return "v" + num(r.Between(1, 9)) + "." + num(r.Between(0, 20));
    case 5:
      return pick(r, w.artists);
    case 6:
      return pick(r, w.occasions) + " " + year(r);
    case 7:
      return "Photos " + year(r);
    default:
      return pick(r, w.subFolders);
  }
}

// Names already given in one folder; a repeated name gets " (2)", " (3)", ...
// before its extension, the way desktop systems name copies.
class TFolderNames {
public:
  QString Unique(const QString& aName) {
    const QString key = aName.toCaseFolded();
    if (!fUsed.contains(key)) {
      fUsed.insert(key);
      return aName;
    }
    qsizetype dot = aName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) dot = aName.size();
    const QString stem = aName.left(dot), ext = aName.mid(dot);
    int& next = fNextCopy[key];
    for (next = std::max(next, 2);; ++next) {
      const QString candidate = stem + " (" + QString::number(next) + ")" + ext;
      const QString candidateKey = candidate.toCaseFolded();
      if (!fUsed.contains(candidateKey)) {
        fUsed.insert(candidateKey);
        ++next;
        return candidate;
      }
    }
  }

private:
  QSet<QString> fUsed;
  QHash<QString, int> fNextCopy;
};

// ---- sizes and dates ---------------------------------------------------------

// A file's kind and size; drawn from a stream of their own so that the sizes
// can be summed before any name is made.
struct TFileShape {
  TKind kind;
  qint64 size;
};

TFileShape nextShape(TSplitMix64& r) {
  int roll = int(r.Below(100));
  int k = 0;
  while (roll >= kKindShares[k]) roll -= kKindShares[k++];
  const TKind kind = TKind(k);
  // Sizes spread evenly over powers of two between these exponents.
  static constexpr int kLowBits[] = {15, 9, 20, 20, 10, 7, 0};
  static constexpr int kHighBits[] = {24, 24, 24, 28, 27, 25, 17};
  const bool empty = r.Chance(0.03);
  const int bits = int(r.Between(kLowBits[k], kHighBits[k] - 1));
  const qint64 size = (qint64(1) << bits) + qint64(r.Below(quint64(1) << bits));
  const bool mayBeEmpty = kind == TKind::Document || kind == TKind::Program || kind == TKind::Plain;
  return {kind, empty && mayBeEmpty ? 0 : size};
}

constexpr qint64 kFirstSecond = qint64(12418) * 86400;     // 2004-01-01 00:00:00
constexpr qint64 kLastSecond = qint64(20089) * 86400 - 1;  // 2024-12-31 23:59:59
constexpr qint64 kYear = qint64(365) * 86400;

// Created, then changed within three years, then read within one more.
void setTimes(TSplitMix64& r, TReportRow& aRow) {
  const qint64 created = r.Between(kFirstSecond, kLastSecond);
  const qint64 updated = created + r.Between(0, std::min(kLastSecond - created, 3 * kYear));
  const qint64 accessed = updated + r.Between(0, std::min(kLastSecond - updated, kYear));
  aRow.created = ReportDateTextFromWallSeconds(created);
  aRow.updated = ReportDateTextFromWallSeconds(updated);
  aRow.accessed = ReportDateTextFromWallSeconds(accessed);
}

// Windows attribute bits, as a recovery tool of Windows drives writes them.
constexpr qint64 kAttrReadOnly = 0x1, kAttrHidden = 0x2, kAttrDirectory = 0x10, kAttrArchive = 0x20;

// ---- the plan ---------------------------------------------------------------

// The shape of the hierarchy, decided before any row is written. Slots
// 0 .. folders-1 are the folders, then the root, then the big folder. A
// folder's parent always has a lower slot than the folder.
struct TPlan {
  qint64 folders = 0;
  qint64 rootSlot = 0;
  qint64 bigSlot = -1;
  std::vector<qint64> parent;        // per folder; -1 for top-level folders
  std::vector<qint64> fileCount;     // per slot
  std::vector<qint64> contentBytes;  // per slot: everything below
  std::vector<qint64> childStart;    // per slot + 1: subfolders of slot s are
  std::vector<qint64> children;      // children[childStart[s] .. childStart[s+1])
};

constexpr int kMaxDepth = 12;
constexpr int kFolderPercent = 7;

enum TStream : quint64 { kStructure = 0, kShapes = 1, kNames = 2, kFolder = 3 };

TSplitMix64 streamOf(quint64 aSeed, qint64 aSlot, TStream aStream) {
  return TSplitMix64(TSplitMix64::Derive(TSplitMix64::Derive(aSeed, quint64(aSlot) + 1), aStream));
}

TPlan makePlan(qint64 aEntries, qint64 aBigFolderFiles, quint64 aSeed) {
  TPlan p;
  const qint64 ordinary = aEntries - (aBigFolderFiles > 0 ? aBigFolderFiles + 1 : 0);
  p.folders = ordinary == 0 ? 0 : std::max<qint64>(1, ordinary * kFolderPercent / 100);
  const qint64 files = ordinary - p.folders;
  p.rootSlot = p.folders;
  const qint64 slotCount = p.folders + 1 + (aBigFolderFiles > 0 ? 1 : 0);
  if (aBigFolderFiles > 0) p.bigSlot = p.folders + 1;
  TSplitMix64 r = streamOf(aSeed, -1, kStructure);

  // Folders: a few top-level ones; each later one hangs below the previous
  // folder (deep chains), below the parent of a random folder (wide folders
  // grow wider) or below a random folder, never deeper than kMaxDepth.
  p.parent.assign(p.folders, -1);
  std::vector<int> depth(p.folders, 1);
  const qint64 topLevel = std::min<qint64>(p.folders, r.Between(3, 10));
  for (qint64 k = topLevel; k < p.folders; ++k) {
    qint64 candidate;
    const quint64 way = r.Below(10);
    if (way < 3) {
      candidate = k - 1;
    } else if (way < 6) {
      const qint64 other = qint64(r.Below(k));
      candidate = p.parent[other] >= 0 ? p.parent[other] : other;
    } else {
      candidate = qint64(r.Below(k));
    }
    while (depth[candidate] >= kMaxDepth) candidate = p.parent[candidate];
    p.parent[k] = candidate;
    depth[k] = depth[candidate] + 1;
  }

  // Files: shared out by weights that differ by orders of magnitude; some
  // folders hold only subfolders. The root always takes a few.
  p.fileCount.assign(slotCount, 0);
  std::vector<qint64> weight(p.folders + 1, 0);
  qint64 totalWeight = 0;
  for (qint64 s = 0; s < p.folders; ++s) {
    weight[s] = r.Chance(0.2) ? 0 : (qint64(1) << r.Below(8)) + qint64(r.Below(4));
    totalWeight += weight[s];
  }
  weight[p.rootSlot] = 3;
  totalWeight += 3;
  qint64 given = 0;
  for (qint64 s = 0; s <= p.rootSlot; ++s) {
    p.fileCount[s] = qint64((__int128)files * weight[s] / totalWeight);
    given += p.fileCount[s];
  }
  while (given < files) {
    const qint64 s = qint64(r.Below(quint64(p.rootSlot) + 1));
    if (weight[s] == 0) continue;
    ++p.fileCount[s];
    ++given;
  }
  if (p.bigSlot >= 0) p.fileCount[p.bigSlot] = aBigFolderFiles;

  // Content sizes, bottom-up: a parent's slot is always lower than its child's.
  p.contentBytes.assign(slotCount, 0);
  for (qint64 s = 0; s < slotCount; ++s) {
    if (s == p.rootSlot) continue;
    TSplitMix64 shapes = streamOf(aSeed, s, kShapes);
    for (qint64 i = 0; i < p.fileCount[s]; ++i) p.contentBytes[s] += nextShape(shapes).size;
  }
  for (qint64 k = p.folders - 1; k >= 0; --k)
    if (p.parent[k] >= 0) p.contentBytes[p.parent[k]] += p.contentBytes[k];

  // Subfolder lists (the root's are the top-level folders), in slot order.
  p.childStart.assign(p.rootSlot + 2, 0);
  auto parentSlot = [&p](qint64 k) { return p.parent[k] >= 0 ? p.parent[k] : p.rootSlot; };
  for (qint64 k = 0; k < p.folders; ++k) ++p.childStart[parentSlot(k) + 1];
  for (qint64 s = 0; s <= p.rootSlot; ++s) p.childStart[s + 1] += p.childStart[s];
  p.children.assign(p.folders, 0);
  std::vector<qint64> fill(p.childStart.begin(), p.childStart.end() - 1);
  for (qint64 k = 0; k < p.folders; ++k) p.children[fill[parentSlot(k)]++] = k;
  return p;
}

// ---- writing rows -----------------------------------------------------------

class TEmitter {
public:
  TEmitter(const TPlan& aPlan, quint64 aSeed, const TRowSink& aSink) : fPlan(aPlan), fSeed(aSeed), fSink(aSink) {}

  void Run() {
    TFolderNames topNames;
    if (fPlan.bigSlot >= 0) {
      const QString name = topNames.Unique(TSyntheticEntries::BigFolderName());
      const qint64 bigId = fNextId++;
      TSplitMix64 r = streamOf(fSeed, fPlan.bigSlot, kFolder);
      EmitFolder(fPlan.bigSlot, bigId, -1, name, r);
      TFolderNames bigNames;
      EmitFiles(fPlan.bigSlot, bigId, bigNames);
    }
    EmitContents(fPlan.rootSlot, -1, topNames);
  }

private:
  void EmitContents(qint64 aSlot, qint64 aId, TFolderNames& aNames) {
    EmitFiles(aSlot, aId, aNames);
    for (qint64 c = fPlan.childStart[aSlot]; c < fPlan.childStart[aSlot + 1]; ++c) {
      const qint64 child = fPlan.children[c];
      TSplitMix64 r = streamOf(fSeed, child, kFolder);
      const QString name = aNames.Unique(folderName(fPlan.parent[child] < 0, r));
      const qint64 childId = fNextId++;
      EmitFolder(child, childId, aId, name, r);
      TFolderNames childNames;
      EmitContents(child, childId, childNames);
    }
  }

  void EmitFolder(qint64 aSlot, qint64 aId, qint64 aParent, const QString& aName, TSplitMix64& r) {
    TReportRow row;
    row.id = aId;
    row.parent = aParent;
    row.isFolder = true;
    row.name = aName;
    row.attr = kAttrDirectory;
    setTimes(r, row);
    row.childrenSize = fPlan.contentBytes[aSlot];
    fSink(row);
  }

  void EmitFiles(qint64 aSlot, qint64 aParent, TFolderNames& aNames) {
    TSplitMix64 shapes = streamOf(fSeed, aSlot, kShapes);
    TSplitMix64 r = streamOf(fSeed, aSlot, kNames);
    for (qint64 i = 0; i < fPlan.fileCount[aSlot]; ++i) {
      const TFileShape shape = nextShape(shapes);
      TReportRow row;
      row.id = fNextId++;
      row.parent = aParent;
      row.name = aNames.Unique(fileName(shape.kind, r));
      row.size = shape.size;
      const bool hidden = row.name.startsWith(QLatin1Char('.')) || row.name.startsWith(QLatin1String("~$"));
      row.attr = kAttrArchive | (hidden ? kAttrHidden : 0) | (r.Chance(0.05) ? kAttrReadOnly : 0);
      setTimes(r, row);
      fSink(row);
    }
  }

  const TPlan& fPlan;
  quint64 fSeed;
  const TRowSink& fSink;
  qint64 fNextId = 1;
};

}  // namespace

TSyntheticEntries::TSyntheticEntries(qint64 aEntries, qint64 aBigFolderFiles, quint64 aSeed)
    : fEntries(aEntries), fBigFolderFiles(aBigFolderFiles), fSeed(aSeed) {
  if (aEntries < 0) throw std::invalid_argument("the number of entries cannot be negative");
  if (aBigFolderFiles < 0) throw std::invalid_argument("the number of files in the big folder cannot be negative");
  if (aBigFolderFiles > 0 && aBigFolderFiles >= aEntries)
    throw std::invalid_argument("a big folder of " + std::to_string(aBigFolderFiles) + " files needs at least " +
                                std::to_string(aBigFolderFiles + 1) + " entries (the folder counts too)");
}

void TSyntheticEntries::Generate(const TRowSink& aSink) const {
  const TPlan plan = makePlan(fEntries, fBigFolderFiles, fSeed);
  TEmitter(plan, fSeed, aSink).Run();
}
