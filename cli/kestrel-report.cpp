// kestrel-report: the command-line companion of the viewer. Run with --help
// for the commands.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <iostream>

#include "cli/TReportCommand.h"
#include "common/Arguments.h"

int main(int argc, char** argv) {
  // The event queue lets the viewer's workers, which the export runs, end cleanly.
  QCoreApplication app(argc, argv);
  if (const QString bad = FirstArgumentNotUtf8(argc, argv); !bad.isEmpty()) {
    std::cerr << "kestrel-report: " << NotUtf8Message(bad).toStdString() << std::endl;
    return 2;
  }
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return TReportCommand::Main(args, std::cout, std::cerr);
}
