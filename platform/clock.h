// Today's date and the time of day, from the installed clock.
#pragma once

#include "platform/backend.h"

namespace kintu {

DateTime CurrentDateTime();

}  // namespace kintu
