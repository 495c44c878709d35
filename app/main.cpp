// Kestrel Viewer: the program entry.
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QThreadPool>
#include <cstdio>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "app/TTickedSummaryPanel.h"
#include "app/ViewerArguments.h"
#include "common/NativePath.h"
#include "search/TSearchForm.h"

namespace {
// Lets every queued piece of work run: posted messages, deferred deletes and
// the last worker threads.
void settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}
}  // namespace

int main(int argc, char* argv[]) {
  // A screenshot needs no screen: without a display, draw off screen.
  bool wantsScreenshot = false;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--screenshot")) wantsScreenshot = true;
  if (wantsScreenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrel Viewer"));
  QApplication::setApplicationDisplayName(QStringLiteral("Kestrel Viewer"));
  // The installed menu entry and icon carry the program's desktop name; the
  // copy built in stands in where the icon theme has none (an uninstalled build).
  QApplication::setDesktopFileName(QStringLiteral(KESTREL_APP_ID));
  QIcon builtInIcon;
  for (int size : {16, 32, 48, 64, 128, 256})
    builtInIcon.addFile(QStringLiteral(":/icons/%1x%1/apps/" KESTREL_APP_ID ".png").arg(size));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KESTREL_APP_ID), builtInIcon));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Viewer of data-recovery reports."));
  parser.addHelpOption();
  QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Open REPORT, wait for all work, save the window as PNG to FILE and exit "
                     "(0 when the report is open). Messages go to standard error."),
      QStringLiteral("FILE"));
  parser.addOption(screenshot);
  QCommandLineOption focus(QStringLiteral("focus"),
                           QStringLiteral("After opening REPORT, focus the folder at PATH (names from the top level "
                                          "separated by \"/\")."),
                           QStringLiteral("PATH"));
  parser.addOption(focus);
  QCommandLineOption search(QStringLiteral("search"),
                            QStringLiteral("Then run the quick search for TEXT, as if typed into its box."),
                            QStringLiteral("TEXT"));
  parser.addOption(search);
  parser.addPositionalArgument(QStringLiteral("REPORT"), QStringLiteral("A report to open."));
  // A report named like "-dash.orcarep" is a report, not an unknown option.
  // A report's name keeps its bytes, UTF-8 or not.
  parser.process(
      OrderViewerArguments(QStringList{QCoreApplication::arguments().value(0)} + NativePath::Arguments(argc, argv)));
  const QStringList args = parser.positionalArguments();
  QString report = args.isEmpty() ? QString() : args.first();
  const QString picture = parser.value(screenshot);
  TMessages messages(picture.isEmpty() ? TMessages::TMode::Boxes : TMessages::TMode::Unattended);

  TMainForm mainForm(messages);
  TSearchForm searchForm(&mainForm);
  searchForm.hide();
  searchForm.SetMessageBox([&searchForm, &messages](QMessageBox::Icon aIcon, const QString& aText) {
    if (aIcon == QMessageBox::Critical)
      messages.Error(&searchForm, aText);
    else if (aIcon == QMessageBox::Warning)
      messages.Warning(&searchForm, aText);
    else
      messages.Information(&searchForm, aText);
  });
  mainForm.SetSearchForm(&searchForm);
  if (!report.isEmpty()) messages.Handle(&mainForm, [&] { mainForm.OpenReport(report); });

  bool focused = true;
  if (parser.isSet(focus) && mainForm.IsReportOpen()) {
    focused = false;
    messages.Handle(&mainForm, [&] {
      focused = mainForm.FocusFolderPath(parser.value(focus));
      if (!focused) std::fprintf(stderr, "error: no folder %s in the report\n", qPrintable(parser.value(focus)));
    });
  }
  if (parser.isSet(search) && mainForm.IsReportOpen()) {
    // As the user does it: the text into the box, then the search button.
    auto* box = mainForm.findChild<QLineEdit*>(QStringLiteral("edit_Search"));
    auto* button = mainForm.findChild<QAbstractButton*>(QStringLiteral("tb_FastSearch"));
    if (box && button) {
      box->setText(parser.value(search));
      button->click();
    }
  }
  if (picture.isEmpty()) return app.exec();

  // The ticked-files summary is counted and the search indexes are built
  // behind the window: the picture shows the figures and the report as it
  // stays (an index build that waits for another program is not waited for).
  while (mainForm.IsReportOpen() && (!mainForm.TickedSummary().IsCurrent() || mainForm.SearchIndexes().Building()))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  settle();
  const bool saved = mainForm.grab().save(picture, "PNG");
  if (!saved) std::fprintf(stderr, "error: cannot write %s\n", qPrintable(picture));
  const bool open = mainForm.IsReportOpen();
  mainForm.close();
  settle();
  return saved && open && focused ? 0 : 1;
}
