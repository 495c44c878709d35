#pragma once

#include <QString>
#include <exception>

// What the user can do about an error, in plain words: a line shown below the
// error's own text. The engine's result code says what happened (another
// program holds the report, the disk is full, no permission, no report).
namespace ErrorAdvice {

// The advice for an error of the engine; empty for any other error and for
// codes the user cannot act on.
QString For(const std::exception& aError);
// The error's own text, and the advice on a line below it when there is one.
QString Text(const std::exception& aError);

}  // namespace ErrorAdvice
