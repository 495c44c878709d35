#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "browse/TDirectoryList.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeNode.h"
#include "tree/TTreeView.h"
#include "tree/TVirtualTree.h"

// The main window on a report in a temporary folder, as the window tests use
// it: messages go to the log instead of boxes, and the helpers find entries
// and rows the way the tests name them. Each test writes its report to
// `path` and opens it with Open.
struct TMainWindowFixture : ::testing::Test {
  // aReportName: the report's file name, which the folder tree's root shows.
  explicit TMainWindowFixture(const QString& aReportName = QStringLiteral("r.orcarep")) : path(dir.Path(aReportName)) {}

  // Opens `path` in a new window; the report must open. The search indexes
  // built behind the window are waited for, so that a test meets a report
  // that stays as it is (the tests of the build itself hold it instead).
  void Open() {
    form = std::make_unique<TOpenedMainForm>(messages, path);
    ASSERT_TRUE(form->IsReportOpen()) << messages.Log().join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->SearchIndexes().Building(); }, 60000));
  }
  // Closes the window as the user does (which saves) and opens the report anew.
  void Reopen() {
    form->close();
    form.reset();
    Open();
  }

  // A loaded child of aParent by ID or by name, or none.
  static TDirectoryList* Child(TDirectoryList* aParent, qint64 aId) {
    if (const TDirectoryChildren* children = aParent->ChildrenIfAny())
      for (const auto& c : *children)
        if (c->id == aId) return c.get();
    return nullptr;
  }
  static TDirectoryList* Child(TDirectoryList* aParent, const QString& aName) {
    if (const TDirectoryChildren* children = aParent->ChildrenIfAny())
      for (const auto& c : *children)
        if (c->Name() == aName) return c.get();
    return nullptr;
  }
  // A top-level item of the drive.
  TDirectoryList* Top(qint64 aId) { return Child(form->RootEntry(), aId); }
  TDirectoryList* Top(const QString& aName) { return Child(form->RootEntry(), aName); }

  // The file list's row of the entry named aName, or none.
  TTreeNode* FileNode(const QString& aName) {
    TTreeNode* root = form->FilesTree().Root();
    for (quint32 i = 0; i < root->ChildCount(); ++i)
      if (root->Child(i)->Entry() && root->Child(i)->Entry()->Name() == aName) return root->Child(i);
    return nullptr;
  }
  // The file list's row named aName, among the results when a search page
  // is shown, or none.
  TTreeNode* ListedNode(const QString& aName) {
    TTreeNode* root = form->FilesTree().Root();
    std::vector<TTreeNode*> rows(root->Children().begin(), root->Children().end());
    if (form->SearchPages().Shown() && !rows.empty())
      rows.assign(rows[0]->Children().begin(), rows[0]->Children().end());
    for (TTreeNode* row : rows)
      if (row->Entry() && row->Entry()->Name() == aName) return row;
    return nullptr;
  }
  // The folder at a path of names from the top level, loading the folders on
  // the way, or none.
  TDirectoryList* FolderAt(const QString& aPath) {
    TDirectoryList* current = form->RootEntry();
    for (const QString& name : aPath.split('/')) {
      ExpandRow(FolderView(), current->NodeInFoldTr());
      TDirectoryList* next = nullptr;
      if (const TDirectoryChildren* children = current->ChildrenIfAny())
        for (const auto& child : *children)
          if (child->Name() == name) next = child.get();
      if (!next) return nullptr;
      current = next;
    }
    return current;
  }

  // The window's controls, found by their names.
  TTreeView* FolderView() { return Part<TTreeView>(*form, "tv_FolderTree"); }
  TListView* FileView() { return Part<TListView>(*form, "tv_FilesTree"); }
  QLineEdit* SearchField() { return Part<QLineEdit>(*form, "edit_Search"); }
  QPlainTextEdit* CommentBox() { return Part<QPlainTextEdit>(*form, "mem_Comments"); }
  template <class T = QWidget>
  T* Control(const char* aName) {
    T* control = Part<T>(*form, aName);
    EXPECT_TRUE(control) << "the window has no " << aName;
    return control;
  }
  // What a user does: a click on a button, a folder focused with the keys
  // (the tree opens the folders above it, as Go to folder does).
  void Click(const char* aButton) { ASSERT_TRUE(ClickButton(*form, aButton)) << aButton << " cannot be clicked"; }
  void FocusTreeRow(TDirectoryList* aFolder) {
    ASSERT_TRUE(aFolder && aFolder->NodeInFoldTr());
    ASSERT_TRUE(FocusRow(FolderView(), aFolder->NodeInFoldTr()));
  }

  // What a user does: a click on a box in either view, a quick search typed
  // into the search field.
  void ClickFolderBox(const QString& aPath) {
    TDirectoryList* folder = FolderAt(aPath);
    ASSERT_TRUE(folder) << aPath.toStdString();
    ASSERT_TRUE(ClickCheckBox(FolderView(), folder->NodeInFoldTr()));
  }
  void ClickListedBox(const QString& aName) {
    TTreeNode* node = ListedNode(aName);
    ASSERT_TRUE(node) << aName.toStdString();
    ASSERT_TRUE(ClickCheckBox(FileView(), node));
  }
  void Search(const QString& aText) {
    QApplication::setActiveWindow(form.get());
    QLineEdit* field = SearchField();
    field->setFocus(Qt::OtherFocusReason);
    field->clear();
    QTest::keyClicks(field, aText);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(form->SearchPages().Shown());
  }

  // The names the file list shows, in its order.
  QStringList FileNames() {
    QStringList names;
    TTreeNode* root = form->FilesTree().Root();
    for (quint32 i = 0; i < root->ChildCount(); ++i) names << root->Child(i)->Entry()->Name();
    return names;
  }

  TTestDir dir;
  QString path;
  // The windows' messages, logged; declared before the window, which must go first.
  TMessages messages{TMessages::TMode::Unattended};
  std::unique_ptr<TMainForm> form;
};
