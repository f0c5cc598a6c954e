#include "textscreen/screen.h"

namespace kintu {

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

}  // namespace kintu
