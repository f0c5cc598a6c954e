// Today's date and the time of day from DOS (INT 21h 2Ah, 2Ch).
#pragma once

#include "textscreen/backend.h"

namespace kintu::dos {

class DosClock final : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kintu::dos
