/*
 * Stands in for display, input and clock, driven by a script. The Push methods queue steps and
 * Wait takes them from the front: events come back at once, while timeout steps are spent on waits
 * with a nonzero limit and can move the clock that Now reads. Present keeps copies of the last
 * picture, cursor and pointer for the test to inspect. Install puts the object's address into
 * global hooks, and the destructor takes them out again.
 */
#include "tests/support/headless.h"

#include <chrono>

#include "services/program_end.h"
#include "services/real_mode_memory.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

HeadlessBackend* g_installed = nullptr;

void WriteTextHook(void* backend, const uint8_t* text, size_t length) {
  if (OpenWindowCount() > 0) {
    WriteToWindow(text, length);
  } else {
    static_cast<HeadlessBackend*>(backend)->AppendStandardOutput(text, length);
  }
}

void EndProgramHook(void* /*backend*/, uint8_t exit_code) { throw ProgramEnded{exit_code}; }

}  // namespace

HeadlessBackend::HeadlessBackend(bool mouse_present) : mouse_present_(mouse_present) {
  SetDateTime(2026, 12, 5, 12, 0, 0);
}

HeadlessBackend::~HeadlessBackend() {
  // If another backend was installed after this one, the hooks belong to it and must survive this
  // destructor.
  if (g_installed != this) return;
  g_installed = nullptr;
  InstallBackends(Backends());
  InstallProgramEndHooks(ProgramEndHooks());
}

void HeadlessBackend::Install() {
  g_installed = this;
  InstallRealModeMemory(nullptr);
  ProgramEndHooks hooks;
  hooks.write_text = WriteTextHook;
  hooks.end_program = EndProgramHook;
  hooks.context = this;
  InstallProgramEndHooks(hooks);
  Backends backends;
  backends.display = this;
  backends.input = this;
  backends.clock = this;
  InstallBackends(backends);
}

void HeadlessBackend::PushKey(uint16_t key) {
  Step step;
  step.event.kind = InputEvent::Kind::kKey;
  step.event.key = key;
  script_.push_back(step);
}

void HeadlessBackend::PushText(std::string_view text) {
  for (char c : text) PushKey(KeyCodeOfCharacter(static_cast<uint8_t>(c)));
}

void HeadlessBackend::PushMouse(uint8_t column, uint8_t row, uint8_t buttons) {
  Step step;
  step.event.kind = InputEvent::Kind::kMouse;
  step.event.column = column;
  step.event.row = row;
  step.event.buttons = buttons;
  script_.push_back(step);
}

void HeadlessBackend::PushClick(uint8_t column, uint8_t row, uint8_t buttons) {
  // A click is two steps, so it takes two waits to read: first the buttons down, then 0 at the
  // same place.
  PushMouse(column, row, buttons);
  PushMouse(column, row, 0);
}

void HeadlessBackend::PushTimeout(int count) {
  Step step;
  step.timeout = true;
  for (int i = 0; i < count; ++i) script_.push_back(step);
}

void HeadlessBackend::PushClosed() {
  Step step;
  step.event.kind = InputEvent::Kind::kClosed;
  script_.push_back(step);
}

void HeadlessBackend::SetDateTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                                  uint8_t minute, uint8_t second, uint16_t millisecond) {
  using namespace std::chrono;
  sys_days date{std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)};
  milliseconds since = date.time_since_epoch() + hours(hour) + minutes(minute) + seconds(second) +
                       milliseconds(millisecond);
  now_ms_ = since.count();
}

DateTime HeadlessBackend::Now() {
  using namespace std::chrono;
  sys_time<milliseconds> now{milliseconds(now_ms_)};
  // floor rounds to the earlier day, so the time of day stays between 0 and 24 hours even before
  // 1970: -1 ms gives 1969-12-31 23:59:59.999.
  sys_days date = floor<days>(now);
  year_month_day ymd{date};
  hh_mm_ss<milliseconds> time{now - date};
  DateTime result;
  result.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
  result.month = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
  result.day = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
  // Sunday is 0 and Saturday 6; the constructor's date, 2026-12-05, gives 6.
  result.day_of_week = static_cast<uint8_t>(weekday(date).c_encoding());
  result.hour = static_cast<uint8_t>(time.hours().count());
  result.minute = static_cast<uint8_t>(time.minutes().count());
  result.second = static_cast<uint8_t>(time.seconds().count());
  result.millisecond = static_cast<uint16_t>(time.subseconds().count());
  return result;
}

void HeadlessBackend::AppendStandardOutput(const uint8_t* text, size_t length) {
  standard_output_.append(reinterpret_cast<const char*>(text), length);
}

void HeadlessBackend::Present(const Screen& screen, const CursorState& cursor,
                              const PointerState& pointer) {
  screen_ = screen;
  cursor_ = cursor;
  pointer_ = pointer;
  ++present_count_;
}

InputEvent HeadlessBackend::Wait(int32_t timeout_ms) {
  // A scripted event is returned whatever the limit, even 0, and leaves the clock alone.
  if (!script_.empty() && !script_.front().timeout) {
    InputEvent event = script_.front().event;
    script_.pop_front();
    return event;
  }
  // Just looking takes no time and consumes no timeout.
  if (timeout_ms == 0) return InputEvent();
  // This check must come before the pop, which is undefined on an empty deque. Past it, the front
  // step is a timeout.
  if (script_.empty()) throw ScriptExhausted();
  script_.pop_front();
  // From 12:00:00, one timeout step and Wait(500) give 12:00:00.500. A negative limit uses up the
  // step without moving the clock.
  if (timeout_ms > 0) now_ms_ += timeout_ms;
  return InputEvent();
}

}  // namespace kintu
