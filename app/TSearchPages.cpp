#include "app/TSearchPages.h"

#include "browse/DateTimeValue.h"

void TSearchPages::StartRequest(std::unique_ptr<TSQLiteStatement> aStatement, std::unique_ptr<TSearchRows> aRows) {
  fRows.reset();
  fRequest = std::move(aStatement);
  fRows = std::move(aRows);
  fLastShown = 0;
}

void TSearchPages::ReleaseRequest() {
  fRows.reset();
  fRequest.reset();
}

TDirectoryList* TSearchPages::NewPage() {
  ReleasePage();
  const double now = CurrentDateTimeValue();
  fRoot = TDirectoryList::Make(QStringLiteral("Select all"), GetSearchID(), GetSearchID(), 0, false, false, 0, now, now,
                               now);
  return fRoot.get();
}

bool TSearchPages::OnPage(const TDirectoryList* aEntry) const {
  // Every result kept has its folder's path.
  return aEntry && (aEntry == fRoot.get() || fFolders.contains(aEntry));
}

void TSearchPages::ReleasePage() {
  fFolders.clear();
  fEntries.clear();
  fRoot.reset();
}

QString TSearchPages::NextRange(qint64 aCount) {
  if (aCount == 0) {
    fLastShown = 0;
    return ShownRangeText(0, 0);
  }
  const qint64 first = fLastShown + 1;
  fLastShown += aCount;
  return ShownRangeText(first, fLastShown);
}
