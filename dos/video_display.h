// The display of the DOS host: the screen model copied into the colour text
// page at B800:0000, each row that changed in one move; the cursor through
// the BIOS (INT 10h); the mouse pointer drawn by the mouse driver (INT 33h),
// hidden while cells are written.
#pragma once

#include <cstdint>

#include "textscreen/backend.h"

namespace kintu::dos {

class VideoDisplay final : public Display {
 public:
  // Makes sure a colour text mode of 80 x 25 is on and takes the cells
  // that are on the screen now into the screen model.
  void Start(bool mouse_present);
  void Present(const Screen& screen, const CursorState& cursor,
               const PointerState& pointer) override;
  // The pointer off the picture, for the end of the program.
  void HidePointer();
  // Where the driver put the pointer last (told by the input source), so
  // that a pointer the program moves is moved on the screen too.
  void PointerReported(uint8_t column, uint8_t row);

 private:
  void CopyChangedCells(const Screen& screen, bool pointer_shown);
  void ShowCursor(const CursorState& cursor);
  void ShowPointer(const PointerState& pointer);

  Screen shown_;
  bool all_shown_ = false;
  bool mouse_present_ = false;
  bool pointer_shown_ = false;
  uint8_t pointer_column_ = 0;
  uint8_t pointer_row_ = 0;
  CursorState cursor_;
  bool cursor_known_ = false;
};

}  // namespace kintu::dos
