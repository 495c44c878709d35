#pragma once

#include <QtGlobal>

#include "marks/TReportSession.h"

// What will be recovered: the files whose tick is checked by the rule at the
// top of CheckStore.h, how many bytes they hold and how many of them were
// found deleted. Folders are not counted; a size that is NULL or negative
// counts as 0 bytes; items that the drive table does not hold are not
// counted.
struct TTickedSummary {
  qint64 files = 0;
  qint64 bytes = 0;
  qint64 deleted = 0;
  bool operator==(const TTickedSummary&) const = default;
};

// Counts the files in aFolder's whole subtree (-1: the whole drive) with one
// statement. It walks down only where something can be ticked: into a
// folder whose untouched contents count as checked, or that has a row (a
// folder without a row has none below it). Damaged reports whose folders
// link in a cycle end, each link walked once. Any thread, one at a time on
// aReport. Throws ESQLiteError.
TTickedSummary CountTickedFiles(TReportSession& aReport, qint64 aFolder = -1);
