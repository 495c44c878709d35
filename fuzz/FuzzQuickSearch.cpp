// The quick search's statement on arbitrary typed texts: it prepares and
// runs, has one placeholder per pattern, and never carries the typed text.
#include "fuzz/FuzzStatementCheck.h"
#include "search/QuickSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  // Long enough for a thousand patterns and more, where the engine's
  // expression depth ends.
  const QString typed = input.Text(8192);
  const std::optional<TSearchStatement> built = QuickSearch::BuildQuickSearch(typed);
  if (typed.isEmpty()) {
    FUZZ_CHECK(!built, QByteArray());
    return 0;
  }
  FUZZ_CHECK(built.has_value(), typed.toUtf8().left(100));
  // As many patterns as the text has pieces; the statement text depends on that count only.
  const qsizetype pieces = typed.count(QLatin1Char(';')) + typed.count(QLatin1Char(',')) + 1;
  FUZZ_CHECK(built->parameters.size() == pieces, typed.toUtf8().left(100));
  QStringList placeholders;
  for (qsizetype i = 0; i < pieces; ++i) placeholders << QStringLiteral("p");
  FUZZ_CHECK(QuickSearch::BuildQuickSearch(placeholders.join(QLatin1Char(';')))->query == built->query,
             typed.toUtf8().left(100));
  // The patterns are the pieces with "*" made "%", nothing else changed.
  QString expected = typed;
  expected.replace(QLatin1Char('*'), QLatin1Char('%'));
  expected.replace(QLatin1Char(','), QLatin1Char(';'));
  FUZZ_CHECK(built->parameters.join(QLatin1Char(';')) == expected, typed.toUtf8().left(100));
  CheckSearchStatement(built->query, built->parameters, false);
  return 0;
}
