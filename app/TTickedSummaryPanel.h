#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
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
// The counter reads what is stored, on a connection of its own. The main
// window calls the panel when a report opens or closes, after ticks were
// stored and when the size label shows another entry. UI thread only.
class TTickedSummaryPanel : public QObject {
  Q_OBJECT
public:
  // Makes the two labels as children of aPage; the caller lays them out.
  explicit TTickedSummaryPanel(QWidget* aPage);
  ~TTickedSummaryPanel() override;

  QLabel* WholeLabel() const { return lbl_Ticked; }
  QLabel* HereLabel() const { return lbl_TickedHere; }

  // aMain was opened on aPath: its ticks are counted. aMain must stay open
  // until ReportClosed.
  void ReportOpened(TReportSession& aMain, const QString& aPath);
  // Stops counting and empties the labels; before aMain closes.
  void ReportClosed();
  // Ticks were stored (or a tick failed): both figures are counted again.
  void TicksChanged();
  // The size label shows the entry aId now; aIsFolder: a folder of the
  // report (or the root), whose subtree is counted; otherwise nothing is.
  void EntryShown(qint64 aId, bool aIsFolder);

  // The folder counted for the size label's line, if any.
  std::optional<qint64> HereFolder() const { return fHereFolder; }
  // Whether no count is under way: the figures shown are those of the stored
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
  void Take(const TTickedSummaryCounter::TAnswer& aAnswer);
  void ShowWhole();
  void ShowHere();

  QLabel* lbl_Ticked = nullptr;
  QLabel* lbl_TickedHere = nullptr;
  std::unique_ptr<TTickedSummaryCounter> fCounter;
  // Each opened report gets a new number: answers of an earlier one are dropped.
  quint64 fSession = 0;
  // The figures shown; none while being counted.
  std::optional<TTickedSummary> fWhole;
  QString fWholeError;
  std::optional<TTickedSummary> fHere;
  QString fHereError;
  std::optional<qint64> fHereFolder;  // the folder counted for the size label's line
};
