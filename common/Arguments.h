#pragma once

#include <QString>

// Command-line arguments whose bytes are not UTF-8 (a file name written on
// another system, say). Qt reads names as UTF-8, so such a name turns into
// another one that names no file; the programs say so instead of failing
// with "no such file" on a name the user never typed.

// The first of argv[1..argc-1] that is not valid UTF-8, shown with its
// invalid bytes replaced; empty when every argument is valid.
QString FirstArgumentNotUtf8(int argc, char** argv);

// What the programs say about such an argument.
QString NotUtf8Message(const QString& aShownArgument);
