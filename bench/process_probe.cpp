/*
 * Turns the text of /proc into numbers for one process and times a child's end on the steady
 * clock. SampleProcess reads status once, picks its fields by name and adds the CPU time from
 * CpuNs; a field not found comes back as -1. WaitForEnd watches a pidfd together with the pty, or
 * calls WaitExit in short turns where no pidfd could be opened.
 */
#include "bench/process_probe.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace kintu::bench {
namespace {

// The newline before the name keeps "voluntary_ctxt_switches" from matching inside
// "nonvoluntary_ctxt_switches"; the caller puts one before the text so that the first line can
// match too. The number parse skips the tab and stops at a unit such as kB.
int64_t StatusField(const std::string& status, const std::string& name) {
  size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  return std::stoll(status.substr(at + name.size() + 2));
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int64_t CpuNs(pid_t pid) {
  std::string schedstat = ReadWhole("/proc/" + std::to_string(pid) + "/schedstat");
  if (!schedstat.empty()) return std::stoll(schedstat);
  // Fields 14 and 15 of stat, behind the parenthesised command name.
  std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  // A command name may itself hold spaces and parentheses, so the last one counts; field 3 starts
  // two characters on.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  int64_t ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stoll(field);
  }
  // At 100 ticks a second a tick is 10,000,000 ns, so 7 ticks give 70 ms.
  return ticks * (1000000000 / sysconf(_SC_CLK_TCK));
}

}  // namespace

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  std::string status = ReadWhole("/proc/" + std::to_string(pid) + "/status");
  if (status.empty()) return sample;
  status = "\n" + status;
  int64_t voluntary = StatusField(status, "voluntary_ctxt_switches");
  int64_t involuntary = StatusField(status, "nonvoluntary_ctxt_switches");
  sample.peak_resident_kb = StatusField(status, "VmHWM");
  sample.context_switches = voluntary + involuntary;
  sample.cpu_ns = CpuNs(pid);
  // A missing VmHWM leaves -1 in the peak but the sample stays valid.
  sample.valid = voluntary >= 0 && involuntary >= 0 && sample.cpu_ns >= 0;
  return sample;
}

int64_t WaitForEnd(PtySession& session, int64_t since_ns, int timeout_ms) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, session.Pid(), 0));
  int64_t deadline = NowNs() + int64_t{timeout_ms} * 1000000;
  int64_t ended = -1;
  while (ended < 0 && NowNs() < deadline) {
    // Rounded up: with 400,000 ns left, poll waits 1 ms instead of spinning on 0.
    int left_ms = static_cast<int>((deadline - NowNs()) / 1000000) + 1;
    if (pidfd >= 0) {
      // The pidfd turns readable the moment the child ends; output is
      // drained meanwhile so that the child never blocks on a full pty.
      pollfd fds[2] = {{pidfd, POLLIN, 0}, {session.MasterFd(), POLLIN, 0}};
      int count = session.MasterFd() >= 0 ? 2 : 1;
      if (poll(fds, count, left_ms) > 0) {
        if (fds[0].revents & POLLIN) ended = NowNs();
        if (count == 2 && fds[1].revents) session.Pump(0);
        if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
          // The pty is closed but the child still runs: wait on the pidfd alone.
          pollfd only = {pidfd, POLLIN, 0};
          if (poll(&only, 1, left_ms) > 0) ended = NowNs();
        }
      }
    } else if (session.WaitExit(1)) {
      ended = NowNs();
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (ended < 0) return -1;
  // The end time is already taken, so time spent here does not count.
  session.WaitExit(5000);
  return ended - since_ns;
}

}  // namespace kintu::bench
