#pragma once

#include <QtGlobal>
#include <stdexcept>
#include <string>

// Some rows of a folder or of a search page could not be read from the
// report (a damaged page): the rest is shown, and this says how many are
// missing. Thrown by the loaders once everything readable is handed over.
class ERowsLeftOut : public std::runtime_error {
public:
  explicit ERowsLeftOut(qint64 aCount) : std::runtime_error(Text(aCount)), fCount(aCount) {}
  qint64 Count() const { return fCount; }

private:
  static std::string Text(qint64 aCount) {
    return aCount == 1 ? std::string("1 item could not be read from the report and is not shown.")
                       : std::to_string(aCount) + " items could not be read from the report and are not shown.";
  }
  qint64 fCount;
};
