#include "app/ViewerArguments.h"

#include "common/NativePath.h"

namespace {
bool takesValue(const QString& aArgument) {
  return aArgument == QLatin1String("--screenshot") || aArgument == QLatin1String("--focus") ||
         aArgument == QLatin1String("--search");
}

bool isOwnOption(const QString& aArgument) {
  static const QStringList names{QStringLiteral("-h"),           QStringLiteral("--help"),
                                 QStringLiteral("-?"),           QStringLiteral("--help-all"),
                                 QStringLiteral("--screenshot"), QStringLiteral("--focus"),
                                 QStringLiteral("--search")};
  const QString name = aArgument.section(QLatin1Char('='), 0, 0);
  return names.contains(name);
}
}  // namespace

QStringList OrderViewerArguments(const QStringList& aArguments) {
  if (aArguments.isEmpty()) return aArguments;
  QStringList options{aArguments.first()}, reports;
  bool valueNext = false;
  bool onlyReports = false;
  for (qsizetype i = 1; i < aArguments.size(); ++i) {
    const QString& argument = aArguments[i];
    if (!onlyReports && valueNext) {
      options << argument;
      valueNext = false;
      continue;
    }
    if (!onlyReports && argument == QLatin1String("--")) {
      onlyReports = true;
      continue;
    }
    const bool option = !onlyReports && argument.size() > 1 && argument.startsWith(QLatin1Char('-')) &&
                        (isOwnOption(argument) || !NativePath::Exists(argument));
    if (option) {
      options << argument;
      valueNext = takesValue(argument);
    } else {
      reports << argument;
    }
  }
  return options + QStringList{QStringLiteral("--")} + reports;
}
