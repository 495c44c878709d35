// A small program that the reliability tests run as another process.
//
//   kestrel-reliability-driver run REPORT TICKS
//     Opens REPORT through the real main window (offscreen, unattended) in
//     two steps, unpacking first and preparing second; focuses the folder
//     "ticks" and, for each of its first TICKS files, comments it, ticks it
//     in the file list (unless it shows ticked already) and saves; then exports and closes. Each step is
//     announced on standard output (flushed) before or after it runs:
//       unpack / prepare / opened / committed K / export / exported / closed
//     so that a test can kill it at a chosen moment and knows which commits
//     were done.
//
//   kestrel-reliability-driver index REPORT [held]
//     Opens REPORT through the real main window ("opened"), waits until the
//     search indexes built behind it are done ("indexed" and how the build
//     ended: finished, failed, ...) and closes. With "held" the build is held
//     inside its first index: it says "building" and waits to be killed.
//
//   kestrel-reliability-driver lock REPORT MODE
//     Holds REPORT with "BEGIN MODE;" (EXCLUSIVE, IMMEDIATE or a read
//     transaction for SHARED), prints "locked", and lets go when a line
//     arrives on standard input (or it ends): another program holding the report.
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "browse/TDirectoryList.h"
#include "report/TIndexBuilder.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeNode.h"
#include "tree/TTreeView.h"

namespace {
void say(const std::string& aWhat) {
  std::fprintf(stdout, "%s\n", aWhat.c_str());
  std::fflush(stdout);
}

int runScript(const QString& aReport, int aTicks) {
  TMessages messages(TMessages::TMode::Unattended);
  TMainForm form(messages);
  say("unpack");
  if (!form.Document().Unpack(aReport)) return 3;
  say("prepare");
  form.OpenReport(aReport);
  if (!form.IsReportOpen()) return 4;
  say("opened");

  TDirectoryList* folder = nullptr;
  if (const TDirectoryChildren* top = form.RootEntry()->ChildrenIfAny())
    for (const auto& entry : *top)
      if (entry->Name() == QStringLiteral("ticks")) folder = entry.get();
  if (!folder) return 5;
  auto* folders = Part<TTreeView>(form, "tv_FolderTree");
  auto* list = Part<TListView>(form, "tv_FilesTree");
  ClickRow(folders, folder->NodeInFoldTr());
  std::vector<TTreeNode*> files;
  for (TTreeNode* node : form.FilesTree().Root()->Children())
    if (node->Entry() && !node->Entry()->isFolder) files.push_back(node);
  if (int(files.size()) < aTicks) return 6;

  for (int k = 0; k < aTicks; ++k) {
    TTreeNode* node = files[size_t(k)];
    if (!FocusRow(list, node)) return 7;
    if (!ReplaceTextAndLeave(Part<QPlainTextEdit>(form, "mem_Comments"),
                             QStringLiteral("comment on %1").arg(node->Entry()->Name()), list))
      return 8;
    // Ticked, also when a run before this one got that far already.
    if (node->CheckState() != TCheckState::csCheckedNormal) ClickCheckBox(list, node);
    if (!ClickButton(form, "tb_SaveButton")) return 9;
    say("committed " + std::to_string(k + 1));
  }
  say("export");
  if (!ClickButton(form, "tb_ExportBase")) return 10;
  say("exported");
  form.close();
  say("closed");
  return 0;
}

int buildIndexes(const QString& aReport, bool aHeld) {
  TMessages messages(TMessages::TMode::Unattended);
  TMainForm form(messages);
  TIndexBuilder::HoldNewBuilders(aHeld);
  form.OpenReport(aReport);
  if (!form.IsReportOpen()) return 3;
  say("opened");
  TIndexBuilder* builder = form.SearchIndexes().Builder();
  if (aHeld) {
    if (!QTest::qWaitFor([&] { return builder->HeldBuilds() >= 1; }, 60000)) return 4;
    say("building");
    QTest::qWait(600000);
    return 5;
  }
  if (!QTest::qWaitFor([&] { return builder->Ended(); }, 600000)) return 4;
  static const char* const kPhases[] = {"building", "waiting", "finished", "failed", "stopped"};
  say(std::string("indexed ") + kPhases[int(builder->Progress().phase)]);
  form.close();
  return 0;
}

int holdLock(const QString& aReport, const QString& aMode) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(aReport).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return 3;
  const QByteArray begin = aMode == QStringLiteral("SHARED") ? QByteArray("BEGIN; SELECT COUNT(*) FROM sqlite_master;")
                                                             : "BEGIN " + aMode.toLatin1() + ";";
  if (sqlite3_exec(db, begin.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) return 4;
  say("locked");
  std::string line;
  std::getline(std::cin, line);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  say("released");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QStringLiteral("run")) return runScript(args[2], args[3].toInt());
  if (args.size() == 4 && args[1] == QStringLiteral("lock")) return holdLock(args[2], args[3]);
  if (args.size() >= 3 && args.size() <= 4 && args[1] == QStringLiteral("index"))
    return buildIndexes(args[2], args.value(3) == QStringLiteral("held"));
  std::fprintf(stderr, "usage: kestrel-reliability-driver run REPORT TICKS | index REPORT [held] | lock REPORT MODE\n");
  return 2;
}
