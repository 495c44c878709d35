#include "app/TCommentBox.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <exception>

#include "browse/TDirectoryList.h"
#include "marks/CommentStore.h"
#include "marks/TReportSession.h"

namespace {
const QString kPlaceholder = QStringLiteral("Your comment to file");
const QColor kPlaceholderColor(128, 128, 128);
}  // namespace

TCommentBox::TCommentBox(QPlainTextEdit* aBox, std::function<TReportSession*()> aReport,
                         std::function<bool(const TDirectoryList*)> aStorable,
                         std::function<void(TDirectoryList*)> aStored)
    : fBox(aBox), fReport(std::move(aReport)), fStorable(std::move(aStorable)), fStored(std::move(aStored)) {
  fBox->setReadOnly(true);  // no item shown yet
}

void TCommentBox::Forget() {
  fEntry = nullptr;
  fBox->setReadOnly(true);
}

void TCommentBox::SetLook(const QString& aText, bool aPlaceholder) {
  QPalette palette = fBox->palette();
  const QPalette standard = QApplication::palette(fBox);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Text, aPlaceholder ? kPlaceholderColor : standard.color(group, QPalette::Text));
  fBox->setPalette(palette);
  fBox->setPlainText(aText);
  fPlaceholder = aPlaceholder;
}

void TCommentBox::Enter() {
  fEditing = true;
  // Only the placeholder is emptied: a stored comment that happens to begin
  // with the placeholder's words stays as it is.
  if (fPlaceholder && !fBox->isReadOnly()) SetLook(QString(), false);
}

void TCommentBox::Exit() {
  fEditing = false;
  std::exception_ptr error;
  try {
    Store();
  } catch (...) {
    error = std::current_exception();
  }
  if (!CommentHasText(fBox->toPlainText())) SetLook(kPlaceholder, true);
  if (error) std::rethrow_exception(error);
}

void TCommentBox::StorePending() {
  if (fEditing) Store();
}

void TCommentBox::Store() {
  // The text belongs to the entry whose comment the box shows, which need
  // not be the listed folder (a folder focused by keyboard while search
  // results stay in the list).
  TReportSession* report = fReport();
  if (!report || !fEntry || !fStorable(fEntry)) return;
  const QString text = fPlaceholder ? QString() : fBox->toPlainText();
  SaveComment(*report, CommentToStore(text), fEntry->id);
  fEntry->SetHasComment(!text.isEmpty());
  fStored(fEntry);
}

void TCommentBox::Show(TDirectoryList* aEntry) {
  if (fEditing) Store();
  fEntry = aEntry;
  // Nothing typed can go astray: without an item that can carry a comment
  // the box takes no text.
  fBox->setReadOnly(!aEntry || !fStorable(aEntry));
  TReportSession* report = fReport();
  QString comment;
  bool hasComment = false;
  if (aEntry) {
    hasComment = report ? aEntry->GetHasComment(report->DB()) : aEntry->HasCommentCached();
    if (hasComment && report) ReadComment(report->DB(), comment, aEntry->id);
  }
  if (hasComment)
    SetLook(CommentToEdit(comment), false);
  else if (fEditing)
    SetLook(QString(), false);  // the user is in the box: no placeholder to type over
  else
    SetLook(kPlaceholder, true);
}
