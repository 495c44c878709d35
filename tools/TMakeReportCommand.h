#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

#include "tools/TReportGenerator.h"

// The command line of kestrel-make-report: reads the arguments and builds the
// report they ask for. Kept apart from main() so that the tests can run it.
class TMakeReportCommand {
public:
  // Exit codes of the program.
  enum TExitCode { Success = 0, BadArguments = 1, Failure = 2 };

  // Parses the arguments (without the program name). Throws
  // std::invalid_argument with a message for the user on bad arguments.
  explicit TMakeReportCommand(const QStringList& aArgs);

  bool HelpAsked() const { return fHelp; }
  const QString& Output() const { return fOutput; }
  const TReportGeneratorOptions& Options() const { return fOptions; }
  bool Pack() const { return fPack; }
  int Level() const { return fLevel; }

  // Builds the report; prints one summary line on aOut. Errors propagate as
  // exceptions, and then no output file nor temporary file is left behind.
  void Run(std::ostream& aOut) const;

  // The whole program: parsing, help, running, messages and exit code.
  static int Main(const QStringList& aArgs, std::ostream& aOut, std::ostream& aErr);

  static const char* UsageText();

private:
  QString fOutput;
  TReportGeneratorOptions fOptions;
  bool fHelp = false;
  bool fPack = false;
  int fLevel = 6;
};
