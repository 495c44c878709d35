#pragma once

#include <QStringList>

// The viewer's command line in the order its parser reads it: the options
// (with the values of --screenshot, --focus and --search) first, then "--" and the
// report. A report whose name begins with "-" is told from an option by
// being an existing file that is no option of the viewer, so
// "kestrel-viewer -dash.orcarep" opens it as "kestrel-viewer -- -dash.orcarep"
// does. aArguments starts with the program's name, as
// QCoreApplication::arguments() does.
QStringList OrderViewerArguments(const QStringList& aArguments);
