// What /proc tells about a running child (CPU time, context switches, peak
// memory), and a wait for its end that notices it at once.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "tests/support/pty_session.h"

namespace kintu::bench {

struct ProcessSample {
  bool valid = false;
  int64_t cpu_ns = 0;             // user and system time so far
  int64_t context_switches = 0;   // voluntary and involuntary
  int64_t peak_resident_kb = 0;   // VmHWM
};

// Read from /proc/PID: schedstat for nanosecond CPU time where the kernel
// keeps it, else the clock ticks of stat.
ProcessSample SampleProcess(pid_t pid);

// Waits until the session's child has ended, reading its output meanwhile.
// Returns the nanoseconds from `since_ns` (a steady-clock time) to the
// moment the end was seen, or -1 when it did not end within timeout_ms.
int64_t WaitForEnd(PtySession& session, int64_t since_ns, int timeout_ms);

// The steady clock in nanoseconds.
int64_t NowNs();

}  // namespace kintu::bench
