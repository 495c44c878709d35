#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "search/TStartEndDate.h"

// The deleted-state filter, in the order of its drop-down.
enum class TDeletedFilter { AllFiles, DeletedFiles, NotDeletedFiles };

// The folder scope, in the order of its drop-down.
enum class TFolderScope { AllFolders, SelectedFolder, SelectedFolderAndSubfolders };

// The unit of a size bound, in the order of the unit drop-downs; unit i
// stands for 1024 to the power i bytes.
enum class TSizeUnit { Byte, KB, MB, GB };

// Everything the extended search window holds that decides the statement,
// as plain values: what BuildSearchQuery turns into text and parameters.
// A group whose tick is off is ignored whatever its fields hold.
struct TSearchCriteria {
  // Names. The entries of the include and exclude lists, in list order, as
  // the user made them (text still standing in the edits is moved into the
  // lists by the window before it reads them).
  bool useName = false;
  QStringList includeNames;
  QStringList excludeNames;

  // Dates. The listed ranges, in list order; when there is none, the two
  // pickers with the column of the current date drop-down item (none when
  // the drop-down is empty) make the one range.
  bool useDate = false;
  std::vector<TStartEndDate> dateRanges;
  QDate pickerStart;
  QDate pickerFinish;
  std::optional<TDateType> pickerDateType;

  // Size bounds as typed; a text that is no decimal 64-bit integer (an empty
  // one included) adds no bound.
  bool useSize = false;
  QString minSizeText;
  TSizeUnit minSizeUnit = TSizeUnit::KB;
  QString maxSizeText;
  TSizeUnit maxSizeUnit = TSizeUnit::KB;

  TDeletedFilter deleted = TDeletedFilter::AllFiles;
  TFolderScope folder = TFolderScope::AllFolders;
  // ID_FILE of the selected folder; -1 when no folder is selected.
  qint64 folderId = -1;
};
