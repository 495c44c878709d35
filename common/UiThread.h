#pragma once

#include <algorithm>
#include <cstddef>

// How many items a worker hands to the UI thread in its next call, after
// aHanded went already: aFirst at first, then a quarter of what went so far,
// so that a folder of a million children takes a few dozen calls instead of
// thousands, and at most 65536, so that each call keeps the window answering.
inline std::size_t UiBatchLimit(std::size_t aHanded, std::size_t aFirst) {
  constexpr std::size_t kMaxBatch = 65536;
  return std::clamp(aHanded / 4, aFirst, kMaxBatch);
}
