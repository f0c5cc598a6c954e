// The system clock: local date and time with milliseconds.
#pragma once

#include "textscreen/backend.h"

namespace kintu {

class SystemClock final : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kintu
