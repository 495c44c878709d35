#pragma once

#include <QDate>
#include <QMetaType>

// The date columns a range can apply to, in the order of the date drop-down.
enum class TDateType {
  dtCreate = 0,  // F_CREATE
  dtUpdate = 1,  // F_UPDATE
  dtAccess = 2   // F_ACCESS
};

// One date range of the extended search: both days inclusive. The two days
// are not compared with each other; a start after the end matches nothing.
// In the search window it travels with its entry of the range list and ends
// with it.
class TStartEndDate {
public:
  TStartEndDate() = default;
  TStartEndDate(QDate _start, QDate _endD, TDateType _dateType) : start(_start), endD(_endD), dateType(_dateType) {}

  bool operator==(const TStartEndDate&) const = default;

  QDate start;
  QDate endD;
  TDateType dateType = TDateType::dtCreate;
};

Q_DECLARE_METATYPE(TStartEndDate)
