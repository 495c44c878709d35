/*
 * Builds the main window in code and joins the helpers that do its work. The constructor makes the
 * widgets first, then the search, browser, comment and tick helpers, which are given those widgets
 * and call back into the window through lambdas; texts and hints come last. Toolbar clicks,
 * closing and drops run their work through fMessages.Handle. Closing asks SaveBeforeClosing first
 * and ignores the close event when it refuses. A drop queues the opening of its first local file
 * instead of opening it on the spot.
 */
#include "app/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/TFolderBrowser.h"
#include "app/TMessages.h"
#include "app/TSearchController.h"
#include "app/TSearchIndexStatus.h"
#include "app/TTickController.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/TDirectoryList.h"
#include "common/WorkMessages.h"
#include "report/TSQLiteDatabase.h"
#include "search/TSearchRows.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

#ifndef KESTREL_VERSION
// These fallbacks keep the QStringLiteral uses below well formed when the build does not define
// the macros.
#define KESTREL_VERSION ""
#endif
#ifndef KESTREL_RIGHTS_HOLDER
#define KESTREL_RIGHTS_HOLDER ""
#endif
#ifndef KESTREL_DEVELOPER_URL
#define KESTREL_DEVELOPER_URL ""
#endif

namespace {
// fromTheme returns its second argument when the current theme has no icon of that name, so the
// buttons do not depend on which icon theme is installed.
QIcon themeIcon(const char* aName, QStyle::StandardPixmap aFallback) {
  return QIcon::fromTheme(QString::fromLatin1(aName), QApplication::style()->standardIcon(aFallback));
}

// A navigation arrow in the window's text colour, pointing left turned by
// aDegrees: the icon themes' arrows are light outlines that all but vanish
// on a light toolbar. The disabled look is derived from it as for any icon.
QIcon arrowIcon(qreal aDegrees) {
  // The colour goes into the pixels here, so an icon made earlier does not follow a later palette
  // change by itself.
  const QColor color = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
  QIcon icon;
  // 24 is the icon size addButton sets; the 48 pixel version serves a screen with a scale factor
  // of 2, where stretching the small one would blur it.
  for (const int size : {24, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin moved to the centre first, turning and scaling happen around it, and the
    // arrow is drawn in a 24-unit grid whatever the size. At size 48 the scale is 2, so the
    // unturned tip at (-8, 0) lands at 24 - 16 = 8 pixels from the left edge.
    painter.translate(size / 2.0, size / 2.0);
    painter.rotate(aDegrees);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(-7, 0), QPointF(7, 0));
    painter.drawPolyline(QPolygonF{QPointF(-1, -7), QPointF(-8, 0), QPointF(-1, 7)});
    // Painting ends before the icon takes the pixmap, so no painter is still active on pixels the
    // two may share.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// QToolBar::addWidget takes ownership of the button and appends an action for it. BuildMainToolBar
// relies on that when it takes the bar's last action.
QToolButton* addButton(QToolBar* aBar, const char* aName, const QIcon& aIcon, int aWidth) {
  auto* button = new QToolButton(aBar);
  button->setObjectName(QString::fromLatin1(aName));
  button->setIcon(aIcon);
  button->setIconSize(QSize(24, 24));
  button->setMinimumWidth(aWidth);
  button->setAutoRaise(true);
  aBar->addWidget(button);
  return button;
}

QLabel* label(QWidget* aParent, const char* aName) {
  auto* l = new QLabel(aParent);
  l->setObjectName(QString::fromLatin1(aName));
  return l;
}
}  // namespace

// The order of the steps matters. BuildLayout comes before the helpers because they are given its
// widgets, and it also makes fTickedSummary, which fTicks needs; fSearch comes before fBrowser,
// which is given *fSearch. The lambdas look up the members when they are called, not when they are
// made, so a helper may refer to one that is created after it.
TMainForm::TMainForm(TMessages& aMessages, QWidget* aOwner) : TAncCommonWForm(aOwner), fMessages(aMessages) {
  setObjectName("TMainForm");
  // Runs ahead of BuildLayout, because that is where themeIcon looks up the toolbar pictures.
  SetUpIconThemes();
  BuildLayout();
  fSearch = std::make_unique<TSearchController>(
      fDocument, fWait, fMessages, fFileNodes,
      TSearchController::TControls{this, edit_Search, gb_MoreResults, lbl_FoundedCount, lbl_ShownCount, btn_MoreResults,
                                   mi_MoreResults},
      [this] { SearchPageGoing(); });
  // TShow is filled by position: comment, statistic, item, deletedMark. The first three have the
  // same signature, so swapping two of them would still compile and the window would be updated in
  // the wrong order.
  fBrowser = std::make_unique<TFolderBrowser>(
      fDocument, fFolderNodes, fFileNodes, *fSearch,
      TFolderBrowser::TParts{fWait, fMessages, this, tv_FolderTree, tb_Prev, tb_Next},
      TFolderBrowser::TShow{[this](TDirectoryList* aEntry) { ShowComment(aEntry); },
                            [this](TDirectoryList* aEntry) { FillStatistic(aEntry); },
                            [this](TDirectoryList* aEntry) { ShowItem(aEntry); }, [this] { DrawDeletedMark(); }});
  // TCommentBox checks its entry for null before it calls the second functor, so comparing
  // pointers is enough to keep the search page's root from getting a comment.
  fComments = std::make_unique<TCommentBox>(
      mem_Comments, [this] { return Report(); },
      [this](const TDirectoryList* aEntry) { return aEntry != fSearch->Pages().Root(); },
      [this](TDirectoryList* aEntry) { RepaintCommentMarks(aEntry); });
  // The listed folder, the page and the selection are passed as functors because they change while
  // the window lives; the controller asks for the state of the moment instead of keeping an old
  // one.
  fTicks =
      std::make_unique<TTickController>(fDocument, fWait, fFolderNodes, fFileNodes, *fTickedSummary,
                                        TTickController::TListed{[this] { return fBrowser->ListedFolderNode(); },
                                                                 [this] { return fSearch->ShownSelectAll(); },
                                                                 [this] { return tv_FilesTree->SelectedNodes(); }});
  SetUpTrees();
  SetUpCommentsAndNavigation();
  SetUpSearch();
  // The call in the base constructor found no toolbars, as BuildLayout had not run yet. Another
  // call after this one would lighten the bars once more, because the method starts from each
  // bar's current colour.
  ImprooveToolBarsStyle();
  // A std::exception from the steps inside is reported and the window still counts as constructed.
  // One thrown before this point leaves the constructor, and then ~TMainForm does not run.
  try {
    hide();
    show();
    pc_Information->setCurrentWidget(ts_Information);
    setAcceptDrops(true);
    InitTexts();
    InitHints();
    ShowItem(nullptr);
    InitializeTrees();
  } catch (const std::exception& e) {
    fMessages.Information(this, QStringLiteral("constructor exception! Message: ") + QString::fromUtf8(e.what()));
  }
}

// Child widgets left to Qt are deleted by the QWidget base destructor, which runs after the
// members are destroyed, so the views would outlive fFolderNodes and fFileNodes. Deleting a view
// here also takes it out of its parent, so it is not deleted twice.
TMainForm::~TMainForm() {
  // The views go before the trees they show.
  delete tv_FilesTree;
  tv_FilesTree = nullptr;
  delete tv_FolderTree;
  tv_FolderTree = nullptr;
}

// BuildPanels makes the two splitters that the later steps use as parents, the Arrange steps need
// the panes to exist, and the popup menu connects to the file list.
void TMainForm::BuildLayout() {
  setWindowTitle(QStringLiteral("Kestrel Viewer"));
  resize(1415, 776);
  BuildMainToolBar();
  BuildPanels();
  BuildFolderTreePane();
  BuildFilesPane();
  ArrangeBrowsePanes();
  BuildInformationArea();
  ArrangePanels();
  BuildStatusBar();
  BuildFilesPopupMenu();
  // Tab goes from the folder tree straight to the file list, then to the
  // comment box; the toolbar above the list comes after them.
  setTabOrder(tv_FolderTree, tv_FilesTree);
  // The pairs have to be set in chain order: each call places its second widget right after its
  // first. With the calls swapped, moving the file list would leave the comment box behind.
  setTabOrder(tv_FilesTree, mem_Comments);
}

// Open, save, export and the export file's name.
void TMainForm::BuildMainToolBar() {
  tbar_MainToolBar = new QToolBar(this);
  tbar_MainToolBar->setObjectName("tbar_MainToolBar");
  tbar_MainToolBar->setMovable(false);
  tbar_MainToolBar->setFixedHeight(30 + 6);
  addToolBar(Qt::TopToolBarArea, tbar_MainToolBar);
  tb_OpenBase = addButton(tbar_MainToolBar, "tb_OpenBase", themeIcon("document-open", QStyle::SP_DialogOpenButton), 32);
  tb_SaveButton =
      addButton(tbar_MainToolBar, "tb_SaveButton", themeIcon("document-save", QStyle::SP_DialogSaveButton), 32);
  tb_ExportBase = addButton(tbar_MainToolBar, "tb_ExportBase", themeIcon("document-send", QStyle::SP_ArrowForward), 32);
  tbar_MainToolBar->addSeparator();
  tb_ExportFileName = addButton(tbar_MainToolBar, "tb_ExportFileName", QIcon(), 32);
  tb_ExportFileName->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // addWidget has just appended this action. A widget inside a QToolBar is shown and hidden
  // through its action, so the action is kept and not only the button.
  tb_ExportFileNameAction = tbar_MainToolBar->actions().constLast();
  tb_ExportFileNameAction->setObjectName("tb_ExportFileNameAction");
  tb_ExportFileNameAction->setVisible(false);
  // Each click passes its work to fMessages.Handle together with this window instead of calling
  // the method directly; a new button should be wired the same way.
  connect(tb_OpenBase, &QToolButton::clicked, this, [this] { fMessages.Handle(this, [this] { tb_OpenBaseClick(); }); });
  connect(tb_SaveButton, &QToolButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { tb_SaveButtonClick(); }); });
  connect(tb_ExportBase, &QToolButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { tb_ExportBaseClick(); }); });
  connect(tb_ExportFileName, &QToolButton::clicked, this,
          [this] { fMessages.Handle(this, [this] { tb_ExportFileNameClick(); }); });
}

// The panel under the toolbar: the browse panes above the information area.
void TMainForm::BuildPanels() {
  p_MainPanel = new QWidget(this);
  p_MainPanel->setObjectName("p_MainPanel");
  setCentralWidget(p_MainPanel);
  auto* mainLayout = new QVBoxLayout(p_MainPanel);
  mainLayout->setContentsMargins(0, 0, 0, 0);

  Splitter1 = new QSplitter(Qt::Vertical, p_MainPanel);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  mainLayout->addWidget(Splitter1);

  // The nesting gives two independent handles: Splitter1 divides browsing from information, and
  // Splitter2, inside it, divides the folders from the files.
  Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
  Splitter2->setObjectName("Splitter2");
  Splitter2->setHandleWidth(5);
}

void TMainForm::BuildFolderTreePane() {
  gb_FoldersTree = new QGroupBox(Splitter2);
  gb_FoldersTree->setObjectName("gb_FoldersTree");
  auto* foldersLayout = new QVBoxLayout(gb_FoldersTree);
  foldersLayout->setContentsMargins(2, 2, 2, 2);
  // The view is built on the same fFolderNodes that the constructor later gives to fBrowser, so
  // the rows the browser adds belong to the tree shown here.
  tv_FolderTree = new TTreeView(fFolderNodes, gb_FoldersTree);
  tv_FolderTree->setObjectName("tv_FolderTree");
  tv_FolderTree->setHeaderHidden(true);
  tv_FolderTree->setIndentation(18);
  foldersLayout->addWidget(tv_FolderTree);
}

// The folder toolbar, the file list and the search counters below it.
void TMainForm::BuildFilesPane() {
  gb_ViewFiles = new QGroupBox(Splitter2);
  gb_ViewFiles->setObjectName("gb_ViewFiles");
  auto* filesLayout = new QVBoxLayout(gb_ViewFiles);
  filesLayout->setContentsMargins(2, 2, 2, 2);
  BuildFolderToolBar(filesLayout);
  tv_FilesTree = new TListView(fFileNodes, gb_ViewFiles);
  tv_FilesTree->setObjectName("tv_FilesTree");
  tv_FilesTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected together; fTicks reads them through SelectedNodes.
  tv_FilesTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With this policy the view emits customContextMenuRequested instead of handling the event
  // itself; BuildFilesPopupMenu connects to that signal.
  tv_FilesTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The stretch of 1 gives the spare height to the list, while the toolbar above and the counters
  // below keep their own.
  filesLayout->addWidget(tv_FilesTree, 1);
  BuildMoreResults(filesLayout);
}

// Back, Forward, Up and the two searches.
void TMainForm::BuildFolderToolBar(QVBoxLayout* aFilesLayout) {
  tbar_FolderToolBar = new QToolBar(gb_ViewFiles);
  tbar_FolderToolBar->setObjectName("tbar_FolderToolBar");
  tbar_FolderToolBar->setFixedHeight(30 + 6);
  tb_Prev = addButton(tbar_FolderToolBar, "tb_Prev", arrowIcon(0), 42);
  tb_Prev->setPopupMode(QToolButton::MenuButtonPopup);
  // Both arrows start disabled because there is no history yet; THistoryController::UpdateButtons
  // enables them once there is a step to take.
  tb_Prev->setEnabled(false);
  tb_Next = addButton(tbar_FolderToolBar, "tb_Next", arrowIcon(180), 42);
  tb_Next->setPopupMode(QToolButton::MenuButtonPopup);
  tb_Next->setEnabled(false);
  // Qt turns clockwise, since its y axis points down: 90 degrees carries the arrow's tip from (-8,
  // 0) to (0, -8), which is up, and the 180 used for tb_Next carries it to (8, 0), which is right.
  tb_Up = addButton(tbar_FolderToolBar, "tb_Up", arrowIcon(90), 42);
  tbar_FolderToolBar->addSeparator();
  edit_Search = new QLineEdit(tbar_FolderToolBar);
  edit_Search->setObjectName("edit_Search");
  edit_Search->setFixedWidth(221);
  // Patterns are used as typed: no length limit of the box's own.
  edit_Search->setMaxLength(std::numeric_limits<int>::max());
  tbar_FolderToolBar->addWidget(edit_Search);
  tb_FastSearch =
      addButton(tbar_FolderToolBar, "tb_FastSearch", themeIcon("edit-find", QStyle::SP_FileDialogContentsView), 42);
  tb_FullSearch =
      addButton(tbar_FolderToolBar, "tb_FullSearch", themeIcon("system-search", QStyle::SP_FileDialogDetailedView), 42);
  aFilesLayout->addWidget(tbar_FolderToolBar);
}

// "Founded", "Shown" and "More results...", hidden until a search shows a page.
void TMainForm::BuildMoreResults(QVBoxLayout* aFilesLayout) {
  gb_MoreResults = new QGroupBox(gb_ViewFiles);
  gb_MoreResults->setObjectName("gb_MoreResults");
  auto* moreLayout = new QHBoxLayout(gb_MoreResults);
  moreLayout->setContentsMargins(6, 2, 3, 2);
  moreLayout->setSpacing(1);
  // The captions get their fixed text in InitTexts; the two count labels are left to
  // TSearchController, which receives them among its controls.
  lbl_Founded = label(gb_MoreResults, "lbl_Founded");
  lbl_FoundedCount = label(gb_MoreResults, "lbl_FoundedCount");
  lbl_Shown = label(gb_MoreResults, "lbl_Shown");
  lbl_ShownCount = label(gb_MoreResults, "lbl_ShownCount");
  btn_MoreResults = new QPushButton(gb_MoreResults);
  btn_MoreResults->setObjectName("btn_MoreResults");
  moreLayout->addWidget(lbl_Founded);
  moreLayout->addWidget(lbl_FoundedCount);
  moreLayout->addSpacing(20);
  moreLayout->addWidget(lbl_Shown);
  moreLayout->addWidget(lbl_ShownCount);
  moreLayout->addStretch(1);
  moreLayout->addWidget(btn_MoreResults);
  gb_MoreResults->setVisible(false);
  aFilesLayout->addWidget(gb_MoreResults);
}

void TMainForm::ArrangeBrowsePanes() {
  // addWidget moves a widget that is already in the splitter to the end, so these two calls settle
  // the order: folders at index 0, files at index 1. The stretch factor and the sizes below go by
  // that index.
  Splitter2->addWidget(gb_FoldersTree);
  Splitter2->addWidget(gb_ViewFiles);
  Splitter2->setStretchFactor(1, 1);
  // The sizes add up to the window's initial width: 361 for the folders, 5 for the handle and 1049
  // for the files make 1415. When the window grows, the files take the extra width.
  Splitter2->setSizes({361, 1415 - 361 - 5});
}

// The tabs below the browse panes: the information page and the About page.
void TMainForm::BuildInformationArea() {
  gb_InfoGroupBox = new QWidget(Splitter1);
  gb_InfoGroupBox->setObjectName("gb_InfoGroupBox");
  auto* infoLayout = new QVBoxLayout(gb_InfoGroupBox);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  pc_Information = new QTabWidget(gb_InfoGroupBox);
  pc_Information->setObjectName("pc_Information");
  pc_Information->setTabPosition(QTabWidget::South);
  infoLayout->addWidget(pc_Information);
  BuildInformationPage();
  BuildAboutPage();
}

// The selected item's size and the comment box.
void TMainForm::BuildInformationPage() {
  ts_Information = new QWidget(pc_Information);
  ts_Information->setObjectName("ts_Information");
  auto* infoPage = new QVBoxLayout(ts_Information);
  // Long names are cut at the pane's edge, never widen it; the tooltip holds them whole.
  const auto itemLabel = [this](const char* aName) {
    QLabel* l = label(ts_Information, aName);
    // A name containing a character such as < must appear as it is and not be read as markup.
    l->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the label's size hint, which grows with the text.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
  };
  lbl_ItemName = itemLabel("lbl_ItemName");
  QFont bold = lbl_ItemName->font();
  bold.setBold(true);
  lbl_ItemName->setFont(bold);
  infoPage->addWidget(lbl_ItemName);
  auto* sizeRow = new QHBoxLayout();
  sizeRow->setSpacing(0);
  lbl_TxtSize = label(ts_Information, "lbl_TxtSize");
  lbl_sizeLabel = label(ts_Information, "lbl_sizeLabel");
  sizeRow->addWidget(lbl_TxtSize);
  sizeRow->addWidget(lbl_sizeLabel);
  // The panel is created in the middle of the page because its labels go to different places: one
  // continues the size row, the other takes a row of its own below it.
  fTickedSummary = std::make_unique<TTickedSummaryPanel>(ts_Information);
  sizeRow->addWidget(fTickedSummary->HereLabel());
  sizeRow->addStretch(1);
  infoPage->addLayout(sizeRow);
  infoPage->addWidget(fTickedSummary->WholeLabel());
  lbl_ReportInfo = label(ts_Information, "lbl_ReportInfo");
  lbl_ReportInfo->setTextFormat(Qt::PlainText);  // the report's own words, shown as they are
  lbl_ReportInfo->setWordWrap(true);
  infoPage->addWidget(lbl_ReportInfo);
  lbl_CommentOwner = itemLabel("lbl_CommentOwner");
  infoPage->addWidget(lbl_CommentOwner);
  mem_Comments = new QPlainTextEdit(ts_Information);
  mem_Comments->setObjectName("mem_Comments");
  // Tab and Shift+Tab move on, as in every other box of a form: a comment
  // holds no tab typed by mistake.
  mem_Comments->setTabChangesFocus(true);
  infoPage->addWidget(mem_Comments, 1);
  // The title stays empty here. InitTexts finds the page with indexOf and names it, so it does not
  // depend on the order of the tabs.
  pc_Information->addTab(ts_Information, QString());
}

void TMainForm::BuildAboutPage() {
  ts_About = new QWidget(pc_Information);
  ts_About->setObjectName("ts_About");
  auto* aboutLayout = new QHBoxLayout(ts_About);
  auto* aboutGrid = new QGridLayout();
  lbl_Prod = label(ts_About, "lbl_Prod");
  lbl_ProdInfo = label(ts_About, "lbl_ProdInfo");
  lbl_ProdInfo->setText(QStringLiteral("Kestrel Viewer"));
  lbl_Ver = label(ts_About, "lbl_Ver");
  lbl_VerInfo = label(ts_About, "lbl_VerInfo");
  lbl_Holder = label(ts_About, "lbl_Holder");
  lbl_HolderInfo = label(ts_About, "lbl_HolderInfo");
  lbl_Develop = label(ts_About, "lbl_Develop");
  lbl_DevelopInfo = label(ts_About, "lbl_DevelopInfo");
  lbl_DevelopInfo->setCursor(Qt::PointingHandCursor);
  // Rich text turns the anchor that InitTexts writes into a link, and linkActivated is emitted for
  // that link, not for a click beside it. The lambda leaves out the signal's own argument, because
  // lbl_DevelopInfoClick reads the address from the tooltip.
  lbl_DevelopInfo->setTextFormat(Qt::RichText);
  connect(lbl_DevelopInfo, &QLabel::linkActivated, this, [this] { lbl_DevelopInfoClick(lbl_DevelopInfo); });
  const QList<QPair<QLabel*, QLabel*>> rows{
      {lbl_Prod, lbl_ProdInfo}, {lbl_Ver, lbl_VerInfo}, {lbl_Holder, lbl_HolderInfo}, {lbl_Develop, lbl_DevelopInfo}};
  for (int i = 0; i < rows.size(); ++i) {
    aboutGrid->addWidget(rows[i].first, i, 0);
    aboutGrid->addWidget(rows[i].second, i, 1);
  }
  // The rows use grid indexes 0 to 3, so this stretches the empty row 4, which takes the spare
  // height and keeps the text together at the top.
  aboutGrid->setRowStretch(rows.size(), 1);
  aboutLayout->addLayout(aboutGrid);
  mem_AdditionalInfo = new QPlainTextEdit(ts_About);
  mem_AdditionalInfo->setObjectName("mem_AdditionalInfo");
  mem_AdditionalInfo->setReadOnly(true);
  // Disabled as well as read-only, the box takes no focus and is left out when the user moves on
  // with Tab.
  mem_AdditionalInfo->setEnabled(false);
  aboutLayout->addWidget(mem_AdditionalInfo, 1);
  pc_Information->addTab(ts_About, QString());
}

void TMainForm::ArrangePanels() {
  Splitter1->addWidget(Splitter2);
  Splitter1->addWidget(gb_InfoGroupBox);
  Splitter1->setStretchFactor(0, 1);
  // 598 for the browse panes, 5 for the handle and 173 for the tabs make the window's 776. The
  // toolbar and the status bar use part of that height, so QSplitter treats the values as
  // proportions and shares out the space it really has.
  Splitter1->setSizes({776 - 173 - 5, 173});
}

void TMainForm::BuildStatusBar() {
  sb_InfoStatusBar = new QStatusBar(this);
  sb_InfoStatusBar->setObjectName("sb_InfoStatusBar");
  sb_InfoStatusBar->setSizeGripEnabled(false);
  sb_Panel0 = label(sb_InfoStatusBar, "sb_Panel0");
  sb_Panel0->setFixedWidth(100);
  sb_Panel1 = label(sb_InfoStatusBar, "sb_Panel1");
  sb_Panel1->setFixedWidth(50);
  sb_Panel2 = label(sb_InfoStatusBar, "sb_Panel2");
  sb_Panel2->setMinimumWidth(200);
  sb_InfoStatusBar->addWidget(sb_Panel0);
  sb_InfoStatusBar->addWidget(sb_Panel1);
  sb_InfoStatusBar->addWidget(sb_Panel2, 1);
  fSearchIndexes = std::make_unique<TSearchIndexStatus>(sb_InfoStatusBar);
  // A permanent widget sits at the right end and is not covered by temporary status messages,
  // unlike the three panels.
  sb_InfoStatusBar->addPermanentWidget(fSearchIndexes->Label());
  setStatusBar(sb_InfoStatusBar);
}

// The file list's context menu: "More results..." and "Go to folder...".
void TMainForm::BuildFilesPopupMenu() {
  pm_FilesTreePopupMenu = new QMenu(this);
  pm_FilesTreePopupMenu->setObjectName("pm_FilesTreePopupMenu");
  mi_MoreResults = pm_FilesTreePopupMenu->addAction(QString());
  mi_MoreResults->setObjectName("mi_MoreResults");
  // Starts disabled; the constructor hands this action to TSearchController together with the
  // button of the same caption.
  mi_MoreResults->setEnabled(false);
  mi_GoToFolder = pm_FilesTreePopupMenu->addAction(QString());
  mi_GoToFolder->setObjectName("mi_GoToFolder");
  // A scroll area reports this position in the coordinates of its viewport, which is what indexAt
  // expects, so aPos needs no mapping. Over empty space the index passed on is invalid.
  connect(tv_FilesTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { ShowFilesPopup(tv_FilesTree->indexAt(aPos), aPos); });
}

void TMainForm::InitTexts() {
  lbl_TxtSize->setText(QStringLiteral("Size: "));
  lbl_sizeLabel->setText(QStringLiteral("0"));
  lbl_Founded->setText(QStringLiteral("Founded: "));
  lbl_Shown->setText(QStringLiteral("Shown: "));
  btn_MoreResults->setText(QStringLiteral("More results..."));
  // Measured after the text is set, because the width is that of the caption plus 10 pixels.
  btn_MoreResults->setFixedWidth(btn_MoreResults->fontMetrics().horizontalAdvance(btn_MoreResults->text()) + 10);
  pc_Information->setTabText(pc_Information->indexOf(ts_Information), QStringLiteral("Information"));
  pc_Information->setTabText(pc_Information->indexOf(ts_About), QStringLiteral("About Kestrel Viewer"));
  // TCommentBox starts out with its placeholder flag set but does not draw the placeholder, so it
  // is drawn here. The words and the grey must stay the same as kPlaceholder and kPlaceholderColor
  // in TCommentBox.cpp.
  mem_Comments->setPlainText(QStringLiteral("Your comment to file"));
  QPalette grey = mem_Comments->palette();
  grey.setColor(QPalette::Text, QColor(128, 128, 128));
  mem_Comments->setPalette(grey);
  lbl_Prod->setText(QStringLiteral("Product:"));
  lbl_Ver->setText(QStringLiteral("Version:"));
  lbl_Holder->setText(QStringLiteral("Legal copyright:"));
  lbl_Develop->setText(QStringLiteral("Developer:"));
  mi_MoreResults->setText(QStringLiteral("More results..."));
  mi_GoToFolder->setText(QStringLiteral("Go to folder..."));

  // QStringLiteral works at compile time, so the macro has to expand to a quoted string.
  lbl_HolderInfo->setText(QStringLiteral(KESTREL_RIGHTS_HOLDER));
  lbl_VerInfo->setText(ReadProductVersion());
  const QString url = QStringLiteral(KESTREL_DEVELOPER_URL);
  // One arg call replaces both %1 markers, the link's target and its visible text. Escaping keeps
  // a quote or an ampersand in the address from breaking the markup.
  lbl_DevelopInfo->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
  // The tooltip holds the address without escaping, and lbl_DevelopInfoClick opens exactly this
  // text; changing the tooltip changes where the link leads.
  lbl_DevelopInfo->setToolTip(url);
}

void TMainForm::InitHints() {
  tb_FastSearch->setToolTip(QStringLiteral("Search by name"));
  tb_FullSearch->setToolTip(QStringLiteral("Search"));
  edit_Search->setToolTip(QStringLiteral("Enter file name"));
  edit_Search->setPlaceholderText(QStringLiteral("Name or pattern, e.g. *photo* — several with ;"));
  // Wide enough to show the whole placeholder.
  const int placeholderWidth = edit_Search->fontMetrics().horizontalAdvance(edit_Search->placeholderText()) + 16;
  // The box can only get wider here. A placeholder of 300 pixels gives 316, while one of 150 gives
  // 166 and the 221 set in BuildFolderToolBar stays.
  edit_Search->setFixedWidth(std::max(edit_Search->width(), placeholderWidth));
  tb_Up->setToolTip(QStringLiteral("Up"));
  tb_Next->setToolTip(QStringLiteral("Next"));
  tb_Prev->setToolTip(QStringLiteral("Previous"));
  tb_OpenBase->setToolTip(QStringLiteral("Open report file"));
  tb_SaveButton->setToolTip(QStringLiteral("Save changes"));
  tb_ExportBase->setToolTip(QStringLiteral("Prepare results to send back"));
  mem_Comments->setToolTip(QStringLiteral("You can right your comments about file here"));
  // Has to come after the tooltips are set, since buttons without a caption take their accessible
  // name from them.
  NameToolButtons();
}

void TMainForm::NameToolButtons() {
  // A button showing only a picture says nothing to a screen reader by itself.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    // The ampersand marks a shortcut letter and is not part of the spoken name: "&Save" becomes
    // "Save". A picture button such as tb_Up has no text and is named by its tooltip, "Up". The
    // name is a copy, so it does not follow later changes of the text or tooltip.
    const QString caption = button->text().remove(QChar('&'));
    button->setAccessibleName(caption.isEmpty() ? button->toolTip() : caption);
  }
}

QString TMainForm::ReadProductVersion() {
  // sizeof counts the literal's closing zero, so a version of a single character gives 2 and
  // passes.
  static_assert(sizeof(KESTREL_VERSION) > 1, "the build gives the program's version");
  return QStringLiteral(KESTREL_VERSION);
}

void TMainForm::lbl_DevelopInfoClick(QObject* aSender) {
  // A sender that is not a QLabel gives nullptr here, and the click does nothing.
  auto* source = qobject_cast<QLabel*>(aSender);
  if (!source) return;
  QDesktopServices::openUrl(QUrl(source->toolTip()));
}

void TMainForm::closeEvent(QCloseEvent* aEvent) {
  // Starts as false, so the window closes only if FormClose ran to its end and returned true. The
  // value is read right after Handle returns, which is why the lambda may capture it by reference.
  bool closing = false;
  fMessages.Handle(this, [&] { closing = FormClose(); });
  if (closing)
    aEvent->accept();
  else
    aEvent->ignore();  // the report stays open with the work in it
}

bool TMainForm::FormClose() {
  // A refusal returns before FinishWork, and closeEvent then ignores the event.
  if (!SaveBeforeClosing()) return false;
  FinishWork();
  return true;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* aEvent) {
  // This looks only for URLs of some kind; dropEvent picks out the local files. A drag holding
  // nothing but web addresses is therefore accepted and then opens nothing.
  if (aEvent->mimeData()->hasUrls()) aEvent->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* aEvent) {
  // The paths are copied out because the event no longer exists when the queued call runs. The
  // timer has this window as its context, so the call is dropped if the window is destroyed first.
  QStringList paths;
  for (const QUrl& url : aEvent->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  aEvent->acceptProposedAction();
  // The open runs modal loops: start it once the drop itself has ended.
  QTimer::singleShot(0, this, [this, paths] { fMessages.Handle(this, [this, paths] { DropFiles(paths); }); });
}

void TMainForm::DropFiles(const QStringList& aPaths) {
  // Of several dropped files only the first is opened. The list is checked before first() is
  // called, which must not be used on an empty list, as a drop without local files gives.
  if (!aPaths.isEmpty() && !aPaths.first().isEmpty()) OpenReport(aPaths.first());
}
