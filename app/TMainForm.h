#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/TAncCommonWForm.h"
#include "app/TCommentBox.h"
#include "app/TFolderBrowser.h"
#include "app/TReportDocument.h"
#include "app/TSearchController.h"
#include "app/views/TIconCache.h"
#include "app/wait/TWaitRunner.h"
#include "browse/THistory.h"
#include "common/TCheckState.h"
#include "marks/TReportSession.h"
#include "tree/TVirtualTree.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class TDirectoryList;
class TSQLiteConnection;
class TSQLiteStatement;
class TTreeNode;
class TTreeModel;
class TTreeView;
class TListView;
class QAbstractItemView;
class TMessages;
class TSearchForm;
class TSearchIndexStatus;
class TTickedSummaryPanel;
class TTickController;
class TWaitForm;
class TWorkerThread;

// The main window: the folder tree, the file list, the information area and
// the toolbars; opens, shows and closes one report at a time. Its handlers
// are split by subsystem over several source files.
class TMainForm : public TAncCommonWForm {
  Q_OBJECT
public:
  // aMessages: where the window's messages go; it must outlive the window.
  // The window opens with no report (see OpenReport).
  explicit TMainForm(TMessages& aMessages, QWidget* aOwner = nullptr);
  ~TMainForm() override;

  // The hidden extended search window (made by the program entry).
  void SetSearchForm(TSearchForm* aForm) { fSearch->SetSearchForm(aForm); }

  // Where the window's messages go.
  TMessages& Messages() const { return fMessages; }

  // ---- opening and closing a report (TMainFormReport.cpp) -----------------
  // Opens aPath as the open command does, without asking for a file.
  void OpenReport(const QString& aPath);
  // The open report (its opening steps, for the checks that announce them).
  TReportDocument& Document() { return fDocument; }
  // Closes the open report; callers run SaveBeforeClosing first.
  void FinishWork();
  // Loads and focuses the folder at a path of names from the top level
  // ("a/b"), as a user opening each folder would; false when a name is missing.
  bool FocusFolderPath(const QString& aPath);

  // ---- what the window shows, for checks ----------------------------------
  bool IsReportOpen() const { return fDocument.IsOpen(); }
  // The open report's session, or none.
  TReportSession* Report() const { return fDocument.Session(); }
  const QString& CurrentReportPath() const { return fDocument.Path(); }
  // The entry whose contents the file list shows (none for search results).
  TDirectoryList* CurrentEntry() const { return fBrowser->CurrentEntry(); }
  // The row of the file list that its context menu was opened on (by the
  // mouse or the keyboard); "Go to folder..." acts on it.
  const QPersistentModelIndex& FilesPopupRow() const { return fFilesPopupRow; }
  const THistory& History() const { return fBrowser->History().History(); }
  bool HistoryNavigating() const { return fBrowser->History().Navigating(); }
  const TSearchPages& SearchPages() const { return fSearch->Pages(); }
  // What will be recovered, on the information tab.
  TTickedSummaryPanel& TickedSummary() const { return *fTickedSummary; }
  // The search indexes built behind the window, on the status bar.
  TSearchIndexStatus& SearchIndexes() const { return *fSearchIndexes; }
  // Results per page of the searches to come (the extended search window sets its own).
  void SetSearchPageLimit(int aLimit) { fSearch->Pages().SetPageLimit(aLimit); }
  const TVirtualTree& FolderTree() const { return fFolderNodes; }
  const TVirtualTree& FilesTree() const { return fFileNodes; }
  TDirectoryList* RootEntry() const { return fBrowser->RootEntry(); }
  static constexpr qint64 GetSearchID() { return ::GetSearchID(); }

protected:
  void closeEvent(QCloseEvent* aEvent) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

private slots:
  // The handlers of the controls, each connected where its control is made.
  void tb_OpenBaseClick();
  void tb_SaveButtonClick();
  void tb_ExportBaseClick();
  void tb_ExportFileNameClick();
  void tb_FastSearchClick();
  void tb_FullSearchClick();
  void mi_MoreResultsClick();
  void btn_MoreResultsClick();
  void tb_PrevClick();
  void tb_NextClick();
  void tb_UpClick();
  void tv_FilesTreeDblClick();
  void tv_FilesTreeHeaderClick(int aColumn);
  void mem_CommentsEnter();
  void mem_CommentsExit();
  void lbl_DevelopInfoClick(QObject* aSender);

private:
  // ---- opening a report (TMainFormReport.cpp) ------------------------------
  // What the window shows of a report just opened: the top level, the
  // summary, the search indexes' progress.
  void ShowOpenedReport();
  // The report's own information items on the Information tab.
  void ShowReportInformation();
  // Stores a comment still being typed before the report closes. When that
  // fails, tells the user why and asks whether to close without it: false
  // keeps the report open with the comment in its box.
  bool SaveBeforeClosing();

  // ---- browsing (TMainFormBrowse.cpp) ----------------------------------------
  void GoToEntryFolder();
  void FillStatistic(TDirectoryList* aEntry);
  // The Information tab names aEntry (none: nothing is described) and whose
  // comment the box holds.
  void ShowItem(TDirectoryList* aEntry);
  // Opens the file list's context menu for aRow at aViewportPos.
  void ShowFilesPopup(const QModelIndex& aRow, const QPoint& aViewportPos);

  // ---- comments (TMainFormComments.cpp) -------------------------------------
  // The comment step of a focus change: the entry's comment, or the placeholder.
  void ShowComment(TDirectoryList* aEntry);
  // Stores what the comment box holds now while the user is editing in it
  // (TCommentBox::StorePending).
  void StorePendingComment();

  // ---- history, navigation, statistics (TMainFormHistory.cpp) ---------------
  // Shows the deleted mark on the status bar when the current entry is deleted.
  void DrawDeletedMark();

  // ---- ticks (TMainFormTicks.cpp) ---------------------------------------------
  // A click on a box (or Space) asks for aNewState: the tick service stores
  // it, and both views show what the store then says. On a search page's
  // "Select all" every result of the page is ticked at once.
  void tv_FolderTreeChecking(TTreeNode* aNode, TCheckState aNewState);
  void tv_FilesTreeChecking(TTreeNode* aNode, TCheckState aNewState);

  // ---- start-up ---------------------------------------------------------------
  void InitializeTrees();
  void InitTexts();
  void InitHints();
  // Gives every tool button an accessible name: its caption, else its tool tip.
  void NameToolButtons();
  static QString ReadProductVersion();

  // ---- controls ---------------------------------------------------------------
  QToolBar* tbar_MainToolBar = nullptr;
  QToolButton* tb_OpenBase = nullptr;
  QToolButton* tb_SaveButton = nullptr;
  QToolButton* tb_ExportBase = nullptr;
  QToolButton* tb_ExportFileName = nullptr;
  QAction* tb_ExportFileNameAction = nullptr;  // shows and hides tb_ExportFileName on its toolbar
  QWidget* p_MainPanel = nullptr;
  QGroupBox* gb_FoldersTree = nullptr;
  TTreeView* tv_FolderTree = nullptr;
  QSplitter* Splitter2 = nullptr;
  QGroupBox* gb_ViewFiles = nullptr;
  QToolBar* tbar_FolderToolBar = nullptr;
  QToolButton* tb_Prev = nullptr;
  QToolButton* tb_Next = nullptr;
  QToolButton* tb_Up = nullptr;
  QLineEdit* edit_Search = nullptr;
  QToolButton* tb_FastSearch = nullptr;
  QToolButton* tb_FullSearch = nullptr;
  TListView* tv_FilesTree = nullptr;
  QGroupBox* gb_MoreResults = nullptr;
  QLabel* lbl_Founded = nullptr;
  QLabel* lbl_FoundedCount = nullptr;
  QLabel* lbl_Shown = nullptr;
  QLabel* lbl_ShownCount = nullptr;
  QPushButton* btn_MoreResults = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* gb_InfoGroupBox = nullptr;
  QTabWidget* pc_Information = nullptr;
  QWidget* ts_Information = nullptr;
  QWidget* ts_About = nullptr;
  QLabel* lbl_TxtSize = nullptr;
  QLabel* lbl_sizeLabel = nullptr;
  QLabel* lbl_ReportInfo = nullptr;    // the report's own information items
  QLabel* lbl_ItemName = nullptr;      // the item described, and its folder
  QLabel* lbl_CommentOwner = nullptr;  // whose comment the box holds
  QPlainTextEdit* mem_Comments = nullptr;
  QLabel* lbl_Prod = nullptr;
  QLabel* lbl_ProdInfo = nullptr;
  QLabel* lbl_Ver = nullptr;
  QLabel* lbl_VerInfo = nullptr;
  QLabel* lbl_Holder = nullptr;
  QLabel* lbl_HolderInfo = nullptr;
  QLabel* lbl_Develop = nullptr;
  QLabel* lbl_DevelopInfo = nullptr;
  QPlainTextEdit* mem_AdditionalInfo = nullptr;
  QStatusBar* sb_InfoStatusBar = nullptr;
  QLabel* sb_Panel0 = nullptr;
  QLabel* sb_Panel1 = nullptr;
  QLabel* sb_Panel2 = nullptr;
  QMenu* pm_FilesTreePopupMenu = nullptr;
  QAction* mi_MoreResults = nullptr;
  QAction* mi_GoToFolder = nullptr;

  // The controls, step by step in the order they are made.
  void BuildLayout();
  void BuildMainToolBar();
  void BuildPanels();
  void BuildFolderTreePane();
  void BuildFilesPane();
  void BuildFolderToolBar(QVBoxLayout* aFilesLayout);
  void BuildMoreResults(QVBoxLayout* aFilesLayout);
  void ArrangeBrowsePanes();
  void BuildInformationArea();
  void BuildInformationPage();
  void BuildAboutPage();
  void ArrangePanels();
  void BuildStatusBar();
  void BuildFilesPopupMenu();
  void SetUpTrees();
  // Binds the comment box, the navigation buttons and the keyboard shortcuts.
  void SetUpCommentsAndNavigation();
  void PaintMarks(QPainter& aPainter, TTreeNode* aNode, const QRect& aItemRect);
  void ReportTreeError(const std::exception_ptr& aError);
  // Saves (or asks) and closes the report; false when the user keeps it open.
  bool FormClose();
  void DropFiles(const QStringList& aPaths);

  // Asks both views to repaint the comment mark of aEntry.
  void RepaintCommentMarks(TDirectoryList* aEntry);
  void SetUpShortcuts();

  TMessages& fMessages;
  // Runs long work behind the wait window.
  TWaitRunner fWait{this};
  // The open report.
  TReportDocument fDocument{fMessages, this, fWait};
  // Told of every change of the ticks. Declared after fDocument, whose
  // session must outlive it.
  std::unique_ptr<TTickedSummaryPanel> fTickedSummary;
  // Builds what the searches use behind the window; after fReport, too.
  std::unique_ptr<TSearchIndexStatus> fSearchIndexes;
  QPersistentModelIndex fFilesPopupRow;

  // Declared before the views, which must go first.
  TVirtualTree fFolderNodes;
  TVirtualTree fFileNodes;
  TIconCache fIconCache;
  // Made once the controls exist (the constructor).
  std::unique_ptr<TTickController> fTicks;
  std::unique_ptr<TCommentBox> fComments;
  // Where the open dialog starts: the folder of the last report opened.
  QString fLastReportFolder;
  std::unique_ptr<TSearchController> fSearch;
  std::unique_ptr<TFolderBrowser> fBrowser;
  void ReleaseSearchPage();
  // The search page shown is released: the current entry and the comment
  // box let go of its entries.
  void SearchPageGoing();
  void SetUpSearch();
};
