// The input source of the DOS host: keys from the BIOS (INT 16h, the
// extended functions), the mouse driver (INT 33h) polled, and waits that
// give the processor away between polls (INT 28h, INT 2Fh function 1680h).
#pragma once

#include <cstdint>

#include "textscreen/backend.h"

namespace kintu::dos {

class VideoDisplay;

class BiosInput final : public InputSource {
 public:
  // Looks for a mouse driver and resets it; the display learns where the
  // pointer is.
  void Start(VideoDisplay* display);
  // The line editor starts from the insert state the BIOS has; once the
  // keyboard layer is installed.
  void TakeInsertState();
  InputEvent Wait(int32_t timeout_ms) override;
  bool MousePresent() override { return mouse_present_; }
  void EnableMouseReports() override { mouse_reports_ = true; }

 private:
  bool TakeKey(InputEvent* event);
  bool TakeMouseChange(InputEvent* event);
  void MirrorInsertBit();

  VideoDisplay* display_ = nullptr;
  bool mouse_present_ = false;
  bool mouse_reports_ = false;
  uint8_t column_ = 0;
  uint8_t row_ = 0;
  uint8_t buttons_ = 0;
  bool insert_shown_ = false;  // the insert state last written to the BIOS
};

// Gives the processor to DOS and a multitasker while nothing happens.
void ReleaseProcessor();

}  // namespace kintu::dos
