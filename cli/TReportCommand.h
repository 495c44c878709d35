#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

#include "cli/TCommandLine.h"

class TOpenReport;
struct TSearchStatement;

// The program kestrel-report: runs one parsed command line on a report with
// the viewer's own store, search and export code, prints its records on the
// output stream and its messages on the error stream. Kept apart from main()
// so that the tests can run it in the same process.
class TReportCommand {
public:
  // Exit codes of the program.
  enum TExitCode { Success = 0, UsageError = 1, Failure = 2 };

  TReportCommand(const TCommandLine& aLine, std::ostream& aOut, std::ostream& aErr);

  // Runs the command. Throws ReportOpener::EReportOpenError, EItemNotFound,
  // ESQLiteError or std::runtime_error; a command that stores something
  // stores nothing then.
  void Run();

  // The whole program: parsing, help, running, messages and exit code.
  static int Main(const QStringList& aArgs, std::ostream& aOut, std::ostream& aErr);

  // The synopsis shown with a usage error, and the full text of --help.
  static const char* UsageText();
  static const char* HelpText();

private:
  void Info(TOpenReport& aReport);
  void List(TOpenReport& aReport);
  void Tick(TOpenReport& aReport);
  void Comment(TOpenReport& aReport);
  void Export(TOpenReport& aReport);
  void Find(TOpenReport& aReport);
  void Search(TOpenReport& aReport);
  // What find and search share: --sql, --tick or one page of matches.
  // aExtended: the extended search, which says when nothing matched.
  void RunSearch(TOpenReport& aReport, const TSearchStatement& aSearch, bool aExtended);
  // A message on the error stream, with the program's name in front; a
  // carriage return in aText is shown as a line break.
  void Message(const QString& aText);

  const TCommandLine& fLine;
  std::ostream& fOut;
  std::ostream& fErr;
};
