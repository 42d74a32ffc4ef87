/*
 * Keeps a running total of the bytes that workers hold, so a request blocks until it fits under
 * the limit. That limit can come from AvailableMemory, which takes the smaller of physical memory
 * and the cgroup's cap.
 */
#include "memory_gate.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cpus.h"

namespace pixelprep::letterbox {

void MemoryGate::Acquire(int64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty gate admits any size: with a limit of 100, a request for 150 waits until nothing is
  // held.
  released_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= limit_; });
  held_ += bytes;
}

void MemoryGate::Release(int64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= bytes;
  }
  // Waiters want different amounts, so all must check again.
  released_.notify_all();
}

int64_t BytesInLimit(const std::string& memory_max) {
  std::istringstream in(memory_max);
  long long bytes = 0;
  if (!(in >> bytes) || bytes <= 0) return 0;
  return bytes;
}

int64_t CgroupMemoryLimit(const std::string& root, const std::string& cgroup) {
  return host::SmallestInCgroups(root, cgroup, "memory.max", BytesInLimit);
}

int64_t AvailableMemory() {
  const int64_t physical = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  const std::string cgroup = host::OwnCgroup();
  const int64_t limit = cgroup.empty() ? 0 : CgroupMemoryLimit("/sys/fs/cgroup", cgroup);
  return limit > 0 && limit < physical ? limit : physical;
}

}  // namespace pixelprep::letterbox
