// kestrel-make-report: builds report files for the tests, the demo and the
// benchmarks. Run with --help for the arguments.
#include <QString>
#include <QStringList>
#include <iostream>

#include "common/NativePath.h"
#include "tools/TMakeReportCommand.h"

int main(int argc, char** argv) {
  // Names of files and folders keep their bytes, UTF-8 or not.
  return TMakeReportCommand::Main(NativePath::Arguments(argc, argv), std::cout, std::cerr);
}
