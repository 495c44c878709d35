#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "report/TIndexBuilder.h"

class QLabel;
class QWidget;
class TReportSession;
class TWriterPriority;

// The indexes that only the searches use, built behind the window once a
// report is open (TIndexBuilder, which gives way to the user's ticks and
// comments), and what the status bar says of them: how far the build is
// while it runs, nothing once every index is there, and why when one could
// not be built (the searches work without them). The main window calls it
// when a report opens and before it closes. UI thread only.
class TSearchIndexStatus : public QObject {
  Q_OBJECT
public:
  // Makes the label as a child of aParent; the caller places it.
  explicit TSearchIndexStatus(QWidget* aParent);
  ~TSearchIndexStatus() override;

  QLabel* Label() const { return lbl_SearchIndexes; }

  // aMain was opened on aPath: what is missing is built. aMain must stay
  // open until ReportClosed. aWaitText shows a text on the wait window (from
  // any thread): what a tick waits for when it waits for an index.
  void ReportOpened(TReportSession& aMain, const QString& aPath, std::function<void(const QString&)> aWaitText);
  // Stops the build (the index under way is rolled back and built at the
  // next open) and empties the label; before aMain closes.
  void ReportClosed();

  // Whether indexes are being built: not when they are all there, when the
  // build ended or when it waits for another program to let go of the report.
  bool Building() const;
  // The open report's builder, or none (tests hold builds with it).
  TIndexBuilder* Builder() const { return fBuilder.get(); }

signals:
  // The label's text changed.
  void Shown();

private:
  void Show(const TIndexBuilder::TProgress& aProgress);

  QLabel* lbl_SearchIndexes = nullptr;
  std::unique_ptr<TIndexBuilder> fBuilder;
  TWriterPriority* fPriority = nullptr;  // the open report's, while the builder gives way to it
  // Each opened report gets a new number: news of an earlier one are dropped.
  quint64 fSession = 0;
};
