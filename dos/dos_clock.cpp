/*
 * Builds one DateTime from separate DOS calls for date and time, reading the time on both sides of
 * the date so that the two belong to the same day.
 */
#include "dos/dos_clock.h"

#include "dos/interrupts.h"

namespace kintu::dos {
namespace {

struct TimeOfDay {
  uint8_t hour, minute, second, hundredths;
};

TimeOfDay ReadTime() {
  Registers r;
  r.ax = 0x2C00;
  Dos(r);
  return {static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx & 0xFF),
          static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx & 0xFF)};
}

}  // namespace

DateTime DosClock::Now() {
  // The date read between two equal hours: no midnight passed in between.
  TimeOfDay time{}, again{};
  Registers date;
  do {
    time = ReadTime();
    date = Registers();
    date.ax = 0x2A00;
    Dos(date);
    // Hours 23 then 0 repeat the reads; 10 then 11 pass, being the same day.
    again = ReadTime();
  } while (again.hour < time.hour);
  DateTime now;
  now.year = date.cx;
  now.month = static_cast<uint8_t>(date.dx >> 8);
  now.day = static_cast<uint8_t>(date.dx & 0xFF);
  now.day_of_week = static_cast<uint8_t>(date.ax & 0xFF);
  now.hour = again.hour;
  now.minute = again.minute;
  now.second = again.second;
  // DOS counts hundredths: 37 becomes 370 ms.
  now.millisecond = static_cast<uint16_t>(again.hundredths * 10);
  return now;
}

}  // namespace kintu::dos
