// Today's date and the time of day, from the installed clock.
#pragma once

#include "textscreen/backend.h"

namespace kintu {

DateTime CurrentDateTime();

}  // namespace kintu
