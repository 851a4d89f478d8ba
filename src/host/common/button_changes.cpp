/*
 * Puts the opposite change before an event that repeats the driver's state.
 */
#include "host/common/button_changes.h"

ButtonChanges ButtonEventChanges(bool driverHolds, bool down) {
  if (driverHolds == down) return {2, {!down, down}};
  return {1, {down, false}};
}
