#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

// A box for a date: typed as the user's locale writes dates (TypedDate:
// short or long, the day in one digit or two, month names, ISO 8601), or
// picked from the calendar behind the button at its end; Up and Down move it
// a day at a time. While the text is no date it shows in red and the date
// stays the last one read; leaving the box (or Enter) shows the date again
// in the display format. Dates before the minimum are not taken.
class TDateField : public QLineEdit {
  Q_OBJECT
public:
  explicit TDateField(QWidget* aParent = nullptr);

  QDate date() const { return fDate; }
  // Shows aDate (the minimum when it lies before it).
  void setDate(QDate aDate);
  QDate minimumDate() const { return fMinimum; }
  void setMinimumDate(QDate aDate);
  QString displayFormat() const { return fFormat; }
  void setDisplayFormat(const QString& aFormat);
  // Whether the text is the date (false while it is shown in red).
  bool IsRead() const { return fRead; }

signals:
  void dateChanged(QDate aDate);

protected:
  void keyPressEvent(QKeyEvent* aEvent) override;

private:
  void Take(QDate aDate);
  void Typed(const QString& aText);
  void ShowDate();
  void SetRead(bool aRead);
  void PopUpCalendar();

  QDate fDate;
  QDate fMinimum{100, 1, 1};
  QString fFormat;
  bool fRead = true;
};
