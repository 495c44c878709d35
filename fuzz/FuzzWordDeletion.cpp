// The word deletion of the text boxes on arbitrary texts and carets: the
// result is always the old text with one run removed, the caret inside it.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "search/WordDeletion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  const bool forward = input.Bool();
  const int caret = int(input.InRange(INT32_MIN, INT32_MAX));
  const QString text = input.Text(1024);
  using namespace WordDeletion;
  const TResult r = DeleteWord(text, caret, forward ? TDirection::Forward : TDirection::Backward);
  const int n = int(text.size());
  const int c = std::clamp(caret, 0, n);
  const QByteArray shown = text.left(30).toUtf8() + " caret " + QByteArray::number(caret);
  FUZZ_CHECK(r.removedFrom >= 0 && r.removedCount >= 0 && r.removedFrom + r.removedCount <= n, shown);
  FUZZ_CHECK(r.text == text.left(r.removedFrom) + text.mid(r.removedFrom + r.removedCount), shown);
  FUZZ_CHECK(r.caret >= 0 && r.caret <= r.text.size(), shown);
  if (forward) {
    FUZZ_CHECK(r.removedFrom == c && r.caret == c, shown);
  } else {
    FUZZ_CHECK(r.removedFrom + r.removedCount == c && r.caret == r.removedFrom, shown);
    FUZZ_CHECK(c == 0 || r.removedCount >= 1, shown);  // the character before the caret always goes
  }
  return 0;
}
