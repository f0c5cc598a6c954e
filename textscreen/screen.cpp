#include "textscreen/screen.h"

namespace kintu {

namespace {

constinit Screen g_screen;

}  // namespace

Screen& TheScreen() { return g_screen; }

}  // namespace kintu
