#pragma once

#include <QtGlobal>

// A small pseudo-random generator (SplitMix64). Its sequence depends on the
// seed alone, never on the C++ library, so generated reports are the same on
// every machine. Integer draws only; Unit() is exact from the integer draw.
class TSplitMix64 {
public:
  explicit TSplitMix64(quint64 aSeed) : fState(aSeed) {}

  quint64 Next() {
    quint64 z = (fState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, aBound); aBound 0 gives 0.
  quint64 Below(quint64 aBound) { return quint64((unsigned __int128)Next() * aBound >> 64); }
  // Uniform in [aLow, aHigh], both included; aLow <= aHigh.
  qint64 Between(qint64 aLow, qint64 aHigh) { return aLow + qint64(Below(quint64(aHigh - aLow) + 1)); }
  // Uniform in [0, 1).
  double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double aProbability) { return Unit() < aProbability; }

  // A seed for an independent stream, derived from a seed and a stream number.
  static quint64 Derive(quint64 aSeed, quint64 aStream) {
    TSplitMix64 mix(aSeed ^ (aStream * 0xD1B54A32D192ED03ull));
    mix.Next();
    return mix.Next();
  }

private:
  quint64 fState;
};
