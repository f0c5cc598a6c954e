// The headless backend of the UI tests: an in-memory display, a scripted
// input source and a clock that tests set and that moves on only when a wait
// times out. Test-only platform code: it may throw.
//
// How a test uses it:
//
//   HeadlessBackend backend(/*mouse_present=*/true);
//   backend.Install();                     // fresh layer state, no memory image
//   backend.SetDateTime(2026, 12, 5, 13, 5, 9);
//   backend.PushText("ab");                // keys 1E61h 3062h
//   backend.PushKey(kKeyEnter);
//   backend.PushClick(20, 10);             // left press and release at (20,10)
//   EXPECT_EQ(GetKeyCode(), KeyCodeOfCharacter('a'));
//   EXPECT_THROW(EndProgram(3), ProgramEnded);  // end_program throws
//   EXPECT_TRUE(ScreenMatchesGolden("name"));   // tests/support/golden.h
//
// A wait with a time limit and nothing scripted throws ScriptExhausted, so
// a test that forgets the key that ends a dialog fails instead of hanging.
// PushTimeout makes one such wait time out instead: the clock moves on by
// the time waited and the wait returns nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "textscreen/backend.h"

namespace kintu {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the scripted input ran out while the program waited") {}
};

// Thrown by the installed end_program hook.
struct ProgramEnded {
  uint8_t exit_code = 0;
};

class HeadlessBackend final : public Display, public InputSource, public Clock {
 public:
  explicit HeadlessBackend(bool mouse_present = false);
  ~HeadlessBackend();
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Installs this backend and its program-end hooks, no memory image, and
  // resets the text-screen layer to program start.
  void Install();

  // Scripted input, taken in order.
  void PushKey(uint16_t key);
  void PushText(std::string_view text);  // each byte a code page 437 character
  void PushMouse(uint8_t column, uint8_t row, uint8_t buttons);
  void PushClick(uint8_t column, uint8_t row, uint8_t buttons = kLeftButton);
  void PushTimeout(int count = 1);
  void PushClosed();
  size_t PendingInput() const { return script_.size(); }

  void SetDateTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                   uint8_t second, uint16_t millisecond = 0);
  // Milliseconds since 1970-01-01 00:00 of the clock.
  int64_t ClockMilliseconds() const { return now_ms_; }

  // What the display got last.
  const Screen& PresentedScreen() const { return screen_; }
  const CursorState& PresentedCursor() const { return cursor_; }
  const PointerState& PresentedPointer() const { return pointer_; }
  int PresentCount() const { return present_count_; }
  int MouseReportRequests() const { return mouse_report_requests_; }
  // Text written while no window was open.
  const std::string& StandardOutput() const { return standard_output_; }
  void AppendStandardOutput(const uint8_t* text, size_t length);

  // Display, InputSource, Clock.
  void Present(const Screen& screen, const CursorState& cursor,
               const PointerState& pointer) override;
  InputEvent Wait(int32_t timeout_ms) override;
  bool MousePresent() override { return mouse_present_; }
  void EnableMouseReports() override { ++mouse_report_requests_; }
  DateTime Now() override;

 private:
  struct Step {
    bool timeout = false;  // the next wait with a limit times out
    InputEvent event;
  };

  bool mouse_present_;
  std::deque<Step> script_;
  int64_t now_ms_ = 0;
  Screen screen_;
  CursorState cursor_;
  PointerState pointer_;
  int present_count_ = 0;
  int mouse_report_requests_ = 0;
  std::string standard_output_;
};

}  // namespace kintu
