/*
 * Asks the installed clock; with none installed, gives a default DateTime.
 */
#include "textscreen/clock.h"

namespace kintu {

DateTime CurrentDateTime() {
  Clock* clock = InstalledBackends().clock;
  if (clock == nullptr) return DateTime();
  return clock->Now();
}

}  // namespace kintu
