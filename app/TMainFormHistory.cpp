// Back, Forward and Up (carried out by THistoryController), the deleted mark
// on the status bar, and the bindings of the comment box, the navigation
// buttons and the keyboard shortcuts.
#include <QEvent>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>

#include "app/TEventHook.h"
#include "app/TFolderBrowser.h"
#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "search/TEditKeysFilter.h"

namespace {
// The deleted mark: a red cross the size of a small icon.
QPixmap DeletedMarkPixmap() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(3, 3, 12, 12);
  painter.drawLine(3, 12, 12, 3);
  return pixmap;
}

// A focus change that means the user left or entered the box, not that the
// window lost the focus to another window or a popup (a wait window, a
// message box, the box's own context menu).
bool IsRealFocusChange(QEvent* aEvent) {
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(aEvent)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

void TMainForm::SetUpCommentsAndNavigation() {
  // ---- the comment box
  mem_Comments->installEventFilter(new TEditKeysFilter(mem_Comments));
  new TEventHook(mem_Comments, [this](QEvent* aEvent) {
    if (aEvent->type() == QEvent::FocusIn)
      fMessages.Handle(this, [this] { mem_CommentsEnter(); });
    else if (aEvent->type() == QEvent::FocusOut && IsRealFocusChange(aEvent))
      fMessages.Handle(this, [this] { mem_CommentsExit(); });
    return false;
  });
  // Toolbar buttons do not take the focus: what is typed in the box is stored
  // before a search changes what the window shows (a click or the
  // shortcut's click). Save, Export and Open store it themselves, as does
  // closing the window.
  for (QToolButton* button : {tb_FastSearch, tb_FullSearch})
    connect(button, &QToolButton::pressed, this, [this] { fMessages.Handle(this, [this] { StorePendingComment(); }); });

  // ---- navigation
  connect(tb_Prev, &QToolButton::clicked, this, [this] { fMessages.Handle(this, [this] { tb_PrevClick(); }); });
  connect(tb_Next, &QToolButton::clicked, this, [this] { fMessages.Handle(this, [this] { tb_NextClick(); }); });
  connect(tb_Up, &QToolButton::clicked, this, [this] { fMessages.Handle(this, [this] { tb_UpClick(); }); });

  SetUpShortcuts();
}

void TMainForm::SetUpShortcuts() {
  // A shortcut clicks its button, so it does exactly what the button does
  // (nothing while the button is disabled). The tool tips keep their texts.
  const auto clickOn = [this](const QKeySequence& aKeys, QToolButton* aButton) {
    auto* shortcut = new QShortcut(aKeys, this);
    shortcut->setObjectName(QStringLiteral("sc_") + aButton->objectName());
    connect(shortcut, &QShortcut::activated, aButton, &QToolButton::click);
  };
  clickOn(QKeySequence(Qt::CTRL | Qt::Key_O), tb_OpenBase);
  clickOn(QKeySequence(Qt::CTRL | Qt::Key_S), tb_SaveButton);
  clickOn(QKeySequence(Qt::CTRL | Qt::Key_E), tb_ExportBase);
  clickOn(QKeySequence(Qt::ALT | Qt::Key_Left), tb_Prev);
  clickOn(QKeySequence(Qt::ALT | Qt::Key_Right), tb_Next);
  clickOn(QKeySequence(Qt::ALT | Qt::Key_Up), tb_Up);
  clickOn(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), tb_FullSearch);
  auto* quickSearch = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  quickSearch->setObjectName(QStringLiteral("sc_edit_Search"));
  connect(quickSearch, &QShortcut::activated, this, [this] {
    edit_Search->setFocus(Qt::ShortcutFocusReason);
    edit_Search->selectAll();
  });
}

void TMainForm::tb_PrevClick() {
  StorePendingComment();
  fBrowser->History().Back();
}

void TMainForm::tb_NextClick() {
  StorePendingComment();
  fBrowser->History().Forward();
}

void TMainForm::tb_UpClick() {
  StorePendingComment();
  fBrowser->History().Up();
}

void TMainForm::DrawDeletedMark() {
  if (const TDirectoryList* current = fBrowser->CurrentEntry(); current && current->isDeleted) {
    sb_Panel0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sb_Panel0->setContentsMargins(0, 2, 0, 0);
    sb_Panel0->setPixmap(DeletedMarkPixmap());
  } else {
    sb_Panel0->clear();
  }
}
