// The comment box: showing, entering and leaving it.
#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <exception>

#include "app/TMainForm.h"
#include "browse/TDirectoryList.h"
#include "marks/CommentStore.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {
const QString kPlaceholder = QStringLiteral("Your comment to file");
const QColor kPlaceholderColor(128, 128, 128);

// Comments are kept with CR LF line ends; the box works with LF.
QString StoredText(const QString& aBoxText) {
  QString text = aBoxText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return text;
}

QString BoxText(const QString& aStoredText) {
  QString text = aStoredText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}
}  // namespace

void TMainForm::SetCommentLook(const QString& aText, bool aPlaceholder) {
  QPalette palette = mem_Comments->palette();
  const QPalette standard = QApplication::palette(mem_Comments);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Text, aPlaceholder ? kPlaceholderColor : standard.color(group, QPalette::Text));
  mem_Comments->setPalette(palette);
  mem_Comments->setPlainText(aText);
  fCommentPlaceholder = aPlaceholder;
}

void TMainForm::mem_CommentsEnter() {
  fCommentEditing = true;
  // Only the placeholder is emptied: a stored comment that happens to begin
  // with the placeholder's words stays as it is.
  if (fCommentPlaceholder) SetCommentLook(QString(), false);
}

void TMainForm::mem_CommentsExit() {
  fCommentEditing = false;
  std::exception_ptr error;
  try {
    StoreComment();
  } catch (...) {
    error = std::current_exception();
  }
  if (!CommentHasText(mem_Comments->toPlainText())) SetCommentLook(kPlaceholder, true);
  if (error) std::rethrow_exception(error);
}

void TMainForm::StorePendingComment() {
  if (fCommentEditing) StoreComment();
}

void TMainForm::StoreComment() {
  // The text belongs to the entry whose comment the box shows, which need
  // not be CurrentEntry (a folder focused by keyboard while search results
  // stay in the list). "Select all" heads a search page and is no item.
  if (!fReport || !fCommentEntry || fCommentEntry == fSearchRoot.get()) return;
  const QString text = fCommentPlaceholder ? QString() : mem_Comments->toPlainText();
  SaveComment(*fReport, StoredText(text), fCommentEntry->id);
  fCommentEntry->SetHasComment(!text.isEmpty());
  RepaintCommentMarks(fCommentEntry);
}

void TMainForm::ShowComment(TDirectoryList* aEntry) {
  // What is being typed belongs to the entry shown so far: stored before the
  // box changes.
  if (fCommentEditing) StoreComment();
  fCommentEntry = aEntry;
  QString comment;
  bool hasComment = false;
  if (aEntry) {
    hasComment = fReport ? aEntry->GetHasComment(fReport->DB()) : aEntry->HasCommentCached();
    if (hasComment && fReport) ReadComment(fReport->DB(), comment, aEntry->id);
  }
  if (hasComment)
    SetCommentLook(BoxText(comment), false);
  else if (fCommentEditing)
    SetCommentLook(QString(), false);  // the user is in the box: no placeholder to type over
  else
    SetCommentLook(kPlaceholder, true);
}

void TMainForm::RepaintCommentMarks(TDirectoryList* aEntry) {
  if (aEntry && aEntry->NodeInFoldTr()) fFolderNodes.InvalidateNode(aEntry->NodeInFoldTr());
  // The file list's node of an entry is not known to the entry: repaint the list.
  tv_FilesTree->viewport()->update();
}
