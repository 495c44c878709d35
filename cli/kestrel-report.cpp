// kestrel-report: the command-line companion of the viewer. Run with --help
// for the commands.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <iostream>

#include "cli/TReportCommand.h"
#include "common/NativePath.h"

int main(int argc, char** argv) {
  // The event queue lets the viewer's workers, which the export runs, end cleanly.
  QCoreApplication app(argc, argv);
  // A report's name keeps its bytes, UTF-8 or not.
  return TReportCommand::Main(NativePath::Arguments(argc, argv), std::cout, std::cerr);
}
