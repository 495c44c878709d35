// kestrel-make-report: builds report files for the tests, the demo and the
// benchmarks. Run with --help for the arguments.
#include <QString>
#include <QStringList>
#include <iostream>

#include "tools/TMakeReportCommand.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return TMakeReportCommand::Main(args, std::cout, std::cerr);
}
