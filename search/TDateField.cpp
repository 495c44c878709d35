#include "search/TDateField.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QStyle>

#include "search/TypedDate.h"

TDateField::TDateField(QWidget* aParent)
    : QLineEdit(aParent), fDate(QDate::currentDate()), fFormat(QLocale().dateFormat(QLocale::ShortFormat)) {
  const QIcon calendar =
      QIcon::fromTheme(QStringLiteral("x-office-calendar"), style()->standardIcon(QStyle::SP_ArrowDown));
  QAction* pick = addAction(calendar, QLineEdit::TrailingPosition);
  pick->setObjectName(QStringLiteral("act_PickDate"));
  pick->setToolTip(QStringLiteral("Pick the date from a calendar"));
  connect(pick, &QAction::triggered, this, &TDateField::PopUpCalendar);
  connect(this, &QLineEdit::textEdited, this, &TDateField::Typed);
  connect(this, &QLineEdit::editingFinished, this, &TDateField::ShowDate);
  ShowDate();
}

void TDateField::setDate(QDate aDate) {
  Take(aDate);
  ShowDate();
}

void TDateField::setMinimumDate(QDate aDate) {
  fMinimum = aDate;
  if (fDate < fMinimum) setDate(fMinimum);
}

void TDateField::setDisplayFormat(const QString& aFormat) {
  fFormat = aFormat;
  ShowDate();
}

void TDateField::Take(QDate aDate) {
  if (!aDate.isValid()) return;
  if (aDate < fMinimum) aDate = fMinimum;
  if (aDate == fDate) return;
  fDate = aDate;
  emit dateChanged(fDate);
}

void TDateField::Typed(const QString& aText) {
  const std::optional<QDate> read = TypedDate::Read(aText);
  const bool taken = read && *read >= fMinimum;
  if (taken) Take(*read);
  SetRead(taken);
}

void TDateField::ShowDate() {
  const QString text = QLocale().toString(fDate, fFormat);
  if (text != this->text()) setText(text);
  SetRead(true);
}

void TDateField::SetRead(bool aRead) {
  if (aRead == fRead) return;
  fRead = aRead;
  QPalette look = palette();
  look.setColor(QPalette::Text, aRead ? QPalette().color(QPalette::Text) : QColor(0xC0, 0x00, 0x00));
  setPalette(look);
  setToolTip(aRead ? QString()
                   : QStringLiteral("Type a date such as ") + QLocale().toString(QDate::currentDate(), fFormat));
}

void TDateField::keyPressEvent(QKeyEvent* aEvent) {
  const int step = aEvent->key() == Qt::Key_Up ? 1 : aEvent->key() == Qt::Key_Down ? -1 : 0;
  if (step == 0 || aEvent->modifiers() & ~Qt::KeypadModifier) {
    QLineEdit::keyPressEvent(aEvent);
    return;
  }
  setDate(fDate.addDays(step));
}

void TDateField::PopUpCalendar() {
  auto* calendar = new QCalendarWidget(this);
  calendar->setObjectName(QStringLiteral("cal_PickDate"));
  calendar->setWindowFlags(Qt::Popup);
  calendar->setAttribute(Qt::WA_DeleteOnClose);
  calendar->setMinimumDate(fMinimum);
  calendar->setSelectedDate(fDate);
  connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate aDate) {
    setDate(aDate);
    calendar->close();
  });
  connect(calendar, &QCalendarWidget::activated, this, [this, calendar](QDate aDate) {
    setDate(aDate);
    calendar->close();
  });
  calendar->move(mapToGlobal(rect().bottomLeft()));
  calendar->show();
  calendar->setFocus();
}
