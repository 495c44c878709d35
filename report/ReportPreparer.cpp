#include "report/ReportPreparer.h"

#include <array>
#include <vector>

#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportPreparer {
namespace {
using namespace ReportSchema;

struct TStep {
  const char* text;
  std::vector<const char*> statements;
};

const std::array<TStep, kStepCount>& Steps() {
  static const std::array<TStep, kStepCount> steps{{
      {"Preparing report. Please wait. 0%", {CreateIdInd}},
      {"Preparing report. Please wait. 12%", {CreatePidInd}},
      {"Preparing report. Please wait. 25%", {CreateDelInd}},
      {"Preparing report. Please wait. 37%", {CreateFoldInd}},
      {"Preparing report. Please wait. 50%", {CreateSizeInd}},
      {"Preparing report. Please wait. 63%", {CreateCreateInd}},
      {"Preparing report. Please wait. 75%", {CreateUpdateInd}},
      {"Preparing report. Please wait. 88%",
       {CreatePIDAndIsFoldInd, CreateCheckAndCommentMap, CreateIdParAndCheckIndex, CreateFileIdIndex}},
      {"Preparing report. Please wait. 100%", {}},
  }};
  return steps;
}
}  // namespace

QString StepText(int aStep) { return QString::fromLatin1(Steps().at(aStep).text); }

void Prepare(TSQLiteConnection& aDB, const std::function<void(int)>& aOnStep) {
  aDB.Exec("BEGIN DEFERRED TRANSACTION;");
  try {
    TSQLiteStatement(aDB, DriveTableColumnsProbe).Finalize();
    for (int i = 0; i < kStepCount; ++i) {
      if (aOnStep) aOnStep(i);
      for (const char* statement : Steps()[i].statements) aDB.Exec(statement);
    }
    aDB.Exec("COMMIT;");
  } catch (...) {
    try {
      aDB.Exec("ROLLBACK;");
    } catch (const ESQLiteError&) {
      // The preparation's error is the one to report; a transaction the
      // rollback could not end is rolled back when the connection closes.
    }
    throw;
  }
}

}  // namespace ReportPreparer
