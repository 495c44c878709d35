#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <optional>

#include "marks/TTickedSummaryCounter.h"

class QLabel;
class QWidget;
class TReportSession;

// What will be recovered, on the information tab: the ticked files of the
// whole drive on a line of its own ("Ticked: 12 408 files, 48.20 GB (1 203
// deleted)") and, after the size label, those in the subtree of the folder
// whose size it shows (" — ticked here: 1 022 files, 1.20 GB"). A figure
// being counted reads "counting…", never a stale number.
//
// The counter reads what the main connection has committed, so the panel
// commits the main connection's transaction when told that ticks changed
// (the work is saved at that point, as the save button would). The main
// window calls it when a report opens or closes, after ticks were stored and
// when the size label shows another entry. UI thread only.
class TTickedSummaryPanel : public QObject {
  Q_OBJECT
public:
  // Makes the two labels as children of aPage; the caller lays them out.
  explicit TTickedSummaryPanel(QWidget* aPage);
  ~TTickedSummaryPanel() override;

  QLabel* WholeLabel() const { return lbl_Ticked; }
  QLabel* HereLabel() const { return lbl_TickedHere; }

  // aMain was opened on aPath with its running transaction: what it holds is
  // committed and counted. aMain must stay open until ReportClosed.
  void ReportOpened(TReportSession& aMain, const QString& aPath);
  // Stops counting and empties the labels; before aMain closes.
  void ReportClosed();
  // Ticks were stored on the main connection: commits them and counts both
  // figures again. When the commit fails and the engine has rolled the work
  // back, throws with the reason; when another program only holds the
  // report a while, the work stays in the transaction and the line says so.
  void TicksChanged();
  // The commit of TicksChanged, made ahead on the calling thread: the tick's
  // worker runs it behind the wait window, so that writing many changed rows
  // does not hold up the window. Touches no widget; the next TicksChanged
  // takes its outcome.
  void SaveTicksNow();
  // The main connection's work was committed (the save button): figures
  // held back by a failed commit are counted now.
  void WorkSaved();
  // The size label shows the entry aId now; aIsFolder: a folder of the
  // report (or the root), whose subtree is counted; otherwise nothing is.
  void EntryShown(qint64 aId, bool aIsFolder);

  // The folder counted for the size label's line, if any.
  std::optional<qint64> HereFolder() const { return fHereFolder; }
  // Whether no count is under way: the figures shown are those of the saved
  // ticks, or the line says why there are none.
  bool IsCurrent() const;
  // The counter of the open report, or none (tests hold counts with it).
  TTickedSummaryCounter* Counter() const { return fCounter.get(); }

  // The two texts for figures as counted.
  static QString WholeText(const TTickedSummary& aSummary);
  static QString HereText(const TTickedSummary& aSummary);

signals:
  // The labels' texts changed.
  void Shown();

private:
  // Commits the main connection's work; false (and the reason) when it
  // stays uncommitted in the running transaction.
  bool SaveWork(QString& aReason);
  void Take(const TTickedSummaryCounter::TAnswer& aAnswer);
  void ShowWhole();
  void ShowHere();

  QLabel* lbl_Ticked = nullptr;
  QLabel* lbl_TickedHere = nullptr;
  TReportSession* fMain = nullptr;
  std::unique_ptr<TTickedSummaryCounter> fCounter;
  // Each opened report gets a new number: answers of an earlier one are dropped.
  quint64 fSession = 0;
  // The figures shown; none while being counted.
  std::optional<TTickedSummary> fWhole;
  QString fWholeError;
  std::optional<TTickedSummary> fHere;
  QString fHereError;
  std::optional<qint64> fHereFolder;  // the folder counted for the size label's line
  QString fUnsaved;                   // why the latest ticks are not committed yet
  // The outcome of SaveTicksNow, until TicksChanged takes it.
  struct TSaveOutcome {
    bool saved = true;
    QString reason;
    std::exception_ptr lost;
  };
  std::optional<TSaveOutcome> fSavedAhead;
};
