#include "common/Arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString FirstArgumentNotUtf8(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(argv[i]));
    if (decoder.hasError()) return text;
  }
  return {};
}

QString NotUtf8Message(const QString& aShownArgument) {
  return QStringLiteral("The name \"%1\" is not valid UTF-8 text, so the file cannot be opened under it. "
                        "Rename the file (or its folder) and try again.")
      .arg(aShownArgument);
}
