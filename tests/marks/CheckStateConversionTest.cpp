#include <gtest/gtest.h>

#include <limits>

#include "common/TCheckState.h"

namespace {
using S = TCheckState;

// The nine states keep the platform's order; the stored form is the stored encoding.
TEST(CheckStateConversion, StateToStoredIntegerFollowsTheTable) {
  const struct {
    S state;
    int order;
    int stored;
  } cases[] = {
      {S::csUncheckedNormal, 0, 0},   {S::csUncheckedPressed, 1, 0}, {S::csCheckedNormal, 2, 1},
      {S::csCheckedPressed, 3, 1},    {S::csMixedNormal, 4, 2},      {S::csMixedPressed, 5, 2},
      {S::csUncheckedDisabled, 6, 0}, {S::csCheckedDisabled, 7, 0},  {S::csMixedDisabled, 8, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(c.state), c.order);
    EXPECT_EQ(CheckStateToInt(c.state), c.stored) << "state " << int(c.state);
  }
}

// The second table: only the low 32 bits count; 1 and 2 are the only values that are not unchecked.
TEST(CheckStateConversion, StoredIntegerToStateFollowsTheTable) {
  const struct {
    qint64 stored;
    S state;
  } cases[] = {
      {0, S::csUncheckedNormal},
      {1, S::csCheckedNormal},
      {2, S::csMixedNormal},
      {3, S::csUncheckedNormal},
      {-1, S::csUncheckedNormal},
      {4, S::csUncheckedNormal},
      {(qint64(1) << 32) + 1, S::csCheckedNormal},  // low 32 bits are 1
      {(qint64(7) << 32) + 2, S::csMixedNormal},
      {qint64(1) << 32, S::csUncheckedNormal},
      {std::numeric_limits<qint64>::min(), S::csUncheckedNormal},
      {std::numeric_limits<qint64>::max(), S::csUncheckedNormal},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToCheckState(c.stored), c.state) << "stored " << c.stored;
}

TEST(CheckStateConversion, RoundTripGivesTheNormalState) {
  for (int i = 0; i <= 8; ++i) {
    const S state = S(i);
    const S back = IntToCheckState(CheckStateToInt(state));
    EXPECT_EQ(CheckStateToInt(back), CheckStateToInt(state));
    EXPECT_TRUE(back == S::csUncheckedNormal || back == S::csCheckedNormal || back == S::csMixedNormal);
  }
}
}  // namespace
