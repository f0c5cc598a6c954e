// The system clock: local date and time with milliseconds.
#pragma once

#include "platform/backend.h"

namespace kintu {

class SystemClock final : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kintu
