#pragma once

#include <QtGlobal>

// The nine states of a tri-state check box, in their fixed order. Only the
// three Normal states are ever produced by the program.
enum class TCheckState : quint8 {
  csUncheckedNormal = 0,
  csUncheckedPressed,
  csCheckedNormal,
  csCheckedPressed,
  csMixedNormal,
  csMixedPressed,
  csUncheckedDisabled,
  csCheckedDisabled,
  csMixedDisabled
};

// Stored form of a state: 1 checked, 2 mixed, 0 for everything else.
constexpr int CheckStateToInt(TCheckState aState) {
  switch (aState) {
    case TCheckState::csCheckedNormal:
    case TCheckState::csCheckedPressed:
      return 1;
    case TCheckState::csMixedNormal:
    case TCheckState::csMixedPressed:
      return 2;
    default:
      return 0;
  }
}

// State of a stored value; only its low 32 bits count, anything but 1 and 2 is unchecked.
constexpr TCheckState IntToCheckState(qint64 aValue) {
  switch (static_cast<qint32>(static_cast<quint32>(aValue))) {
    case 1:
      return TCheckState::csCheckedNormal;
    case 2:
      return TCheckState::csMixedNormal;
    default:
      return TCheckState::csUncheckedNormal;
  }
}
