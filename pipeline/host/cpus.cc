/*
 * Takes the smaller of two limits on the process: its scheduler affinity mask and the tightest CPU
 * quota found from its own cgroup up to the root. Along the quota path 0 means no limit, so it
 * must be tested for before any minimum is taken. A file that cannot be opened or parsed counts as
 * no limit.
 */
#include "cpus.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pixelprep::host {
namespace {

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails, for one, where the kernel's mask is larger than cpu_set_t; one CPU is then
  // assumed.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

// The "0::" line of /proc/self/cgroup.
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return "";
}

int CpusInQuota(const std::string& cpu_max) {
  std::istringstream in(cpu_max);
  long long quota = 0;
  long long period = 0;
  if (!(in >> quota >> period) || quota <= 0 || period <= 0) return 0;
  // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2. The cap of 2^20
  // keeps the narrowing to int in range.
  const long long cpus = (quota + period - 1) / period;
  return static_cast<int>(std::min<long long>(cpus, 1 << 20));
}

int64_t SmallestInCgroups(const std::string& root, const std::string& cgroup,
                          const std::string& file, int64_t (*parse)(const std::string&)) {
  int64_t smallest = 0;
  // "/a/b", then "/a", then "" (the root itself).
  for (std::string path = cgroup;; path.resize(path.rfind('/'))) {
    std::ifstream in(root + path + "/" + file);
    std::string text;
    if (in && std::getline(in, text)) {
      const int64_t value = parse(text);
      if (value > 0 && (smallest == 0 || value < smallest)) smallest = value;
    }
    // This must leave the loop before its step runs: with no slash left, rfind gives npos and
    // resize would throw.
    if (path.find('/') == std::string::npos) break;
  }
  return smallest;
}

int CgroupCpuLimit(const std::string& root, const std::string& cgroup) {
  return static_cast<int>(
      SmallestInCgroups(root, cgroup, "cpu.max",
                        [](const std::string& text) -> int64_t { return CpusInQuota(text); }));
}

int AvailableCpus() {
  const int cpus = AffinityCpus();
  const std::string cgroup = OwnCgroup();
  const int quota = cgroup.empty() ? 0 : CgroupCpuLimit("/sys/fs/cgroup", cgroup);
  return quota > 0 ? std::min(cpus, quota) : cpus;
}

}  // namespace pixelprep::host
