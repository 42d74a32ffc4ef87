#include "cpus.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pixelprep::host {
namespace {

// The cgroup v2 path of this process: the "0::" line of /proc/self/cgroup.
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return "";
}

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int CpusInQuota(const std::string& cpu_max) {
  std::istringstream in(cpu_max);
  long long quota = 0;
  long long period = 0;
  if (!(in >> quota >> period) || quota <= 0 || period <= 0) return 0;
  const long long cpus = (quota + period - 1) / period;
  return static_cast<int>(std::min<long long>(cpus, 1 << 20));
}

int CgroupCpuLimit(const std::string& root, const std::string& cgroup) {
  int limit = 0;
  // "/a/b", then "/a", then "" (the root itself).
  for (std::string path = cgroup;; path.resize(path.rfind('/'))) {
    std::ifstream in(root + path + "/cpu.max");
    std::string text;
    if (in && std::getline(in, text)) {
      const int cpus = CpusInQuota(text);
      if (cpus > 0 && (limit == 0 || cpus < limit)) limit = cpus;
    }
    if (path.find('/') == std::string::npos) break;
  }
  return limit;
}

int AvailableCpus() {
  const int cpus = AffinityCpus();
  const std::string cgroup = OwnCgroup();
  const int quota = cgroup.empty() ? 0 : CgroupCpuLimit("/sys/fs/cgroup", cgroup);
  return quota > 0 ? std::min(cpus, quota) : cpus;
}

}  // namespace pixelprep::host
