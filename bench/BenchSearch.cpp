/*
 * Builds the benchmark's searches in two ways: as criteria that the query builder turns into a
 * statement, and as input typed into a search window. ExtendedCriteria and Fill describe the same
 * search in separate code, so a value changed in one must be changed in the other, or the window
 * would run a search that differs from the statement. WorthStatement takes over the extended
 * search whole, builds the quick one, or sets a single condition on fresh criteria.
 */
#include "bench/BenchSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "search/QuickSearch.h"
#include "search/SearchQueryBuilder.h"
#include "search/TDateField.h"
#include "search/TSearchForm.h"

namespace BenchSearch {
namespace {
const QDate kFrom(2010, 1, 1);
const QDate kTo(2020, 12, 31);
}  // namespace

TSearchCriteria ExtendedCriteria() {
  TSearchCriteria criteria;
  criteria.useName = true;
  criteria.includeNames = {QStringLiteral("*photo*")};
  criteria.useDate = true;
  criteria.dateRanges = {TStartEndDate(kFrom, kTo, TDateType::dtUpdate)};
  criteria.useSize = true;
  criteria.minSizeText = QStringLiteral("100");
  criteria.minSizeUnit = TSizeUnit::KB;
  criteria.maxSizeText = QStringLiteral("100");
  criteria.maxSizeUnit = TSizeUnit::MB;
  criteria.deleted = TDeletedFilter::DeletedFiles;
  criteria.folder = TFolderScope::AllFolders;
  return criteria;
}

TSearchStatement ExtendedStatement() { return SearchQueryBuilder::BuildSearchQuery(ExtendedCriteria()); }

void Fill(TSearchForm& aWindow) {
  aWindow.edit_AddName->setText(QStringLiteral("*photo*"));
  aWindow.btn_AddName->click();
  // The date type is looked up by the value stored with each entry, while the unit and deleted
  // lists below take the enum value itself as the index, so their entries must stand in the enum's
  // order.
  const int changed = aWindow.cb_TypeDate->findData(int(TDateType::dtUpdate));
  aWindow.cb_TypeDate->setCurrentIndex(changed);
  aWindow.dtp_Start->setDate(kFrom);
  aWindow.dtp_Finish->setDate(kTo);
  aWindow.btn_AddTime->click();
  aWindow.chb_UseSize->setChecked(true);
  aWindow.edit_MinSize->setText(QStringLiteral("100"));
  aWindow.cb_CapMinComboBox->setCurrentIndex(int(TSizeUnit::KB));
  aWindow.edit_MaxSize->setText(QStringLiteral("100"));
  aWindow.cb_CapMaxComboBox->setCurrentIndex(int(TSizeUnit::MB));
  aWindow.cb_Deleted->setCurrentIndex(int(TDeletedFilter::DeletedFiles));
}

TSearchStatement WorthStatement(const QString& aKind) {
  if (aKind == QLatin1String("quick")) return *QuickSearch::BuildQuickSearch(QStringLiteral("*photo*"));
  if (aKind == QLatin1String("extended")) return ExtendedStatement();
  TSearchCriteria criteria;
  const QDate day(2015, 6, 15);
  if (aKind == QLatin1String("deleted")) {
    criteria.deleted = TDeletedFilter::DeletedFiles;
  } else if (aKind == QLatin1String("not-deleted")) {
    criteria.deleted = TDeletedFilter::NotDeletedFiles;
  } else if (aKind == QLatin1String("size") || aKind == QLatin1String("huge")) {
    // Both kinds share the lower figure of 100 and differ in its unit: "size" takes KB and adds an
    // upper bound of 100 MB, "huge" takes MB and leaves the upper bound unset.
    criteria.useSize = true;
    criteria.minSizeText = QStringLiteral("100");
    criteria.minSizeUnit = aKind == QLatin1String("size") ? TSizeUnit::KB : TSizeUnit::MB;
    if (aKind == QLatin1String("size")) {
      criteria.maxSizeText = QStringLiteral("100");
      criteria.maxSizeUnit = TSizeUnit::MB;
    }
  } else if (aKind == QLatin1String("changed")) {
    criteria.useDate = true;
    criteria.dateRanges = {TStartEndDate(kFrom, kTo, TDateType::dtUpdate)};
  } else if (aKind == QLatin1String("changed-day") || aKind == QLatin1String("created-day")) {
    criteria.useDate = true;
    // Start and end are the same day; only the date type differs between the two kinds.
    criteria.dateRanges = {
        TStartEndDate(day, day, aKind == QLatin1String("changed-day") ? TDateType::dtUpdate : TDateType::dtCreate)};
  } else if (aKind == QLatin1String("folder")) {
    criteria.folder = TFolderScope::SelectedFolder;
    criteria.folderId = 1;
  } else {
    throw std::invalid_argument("no such search kind");
  }
  return SearchQueryBuilder::BuildSearchQuery(criteria);
}

}  // namespace BenchSearch
