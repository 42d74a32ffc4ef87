// Holds images back when decoding them together would take more memory
// than the process may use: each worker asks for what its image needs at
// most (from the header) before any pixel memory is obtained and waits
// until that fits beside what the others hold. One image always goes
// ahead alone, so what is refused depends only on the options (--max-pixels),
// never on the machine; the machine only changes how many are in flight.
#ifndef PIXELPREP_APPS_LETTERBOX_MEMORY_GATE_H_
#define PIXELPREP_APPS_LETTERBOX_MEMORY_GATE_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace pixelprep::letterbox {

class MemoryGate {
 public:
  explicit MemoryGate(int64_t limit) : limit_(limit) {}

  // Waits until bytes fit beside what is held (or nothing is held), then
  // holds them.
  void Acquire(int64_t bytes);
  void Release(int64_t bytes);

 private:
  const int64_t limit_;
  int64_t held_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
};

// The bytes a memory.max text allows; 0 for "max" or text that is not a
// number.
int64_t BytesInLimit(const std::string& memory_max);

// The smallest memory.max of the cgroup (like "/a/b") and each of its
// parents under root, where cgroup v2 is mounted; 0 when none sets one.
int64_t CgroupMemoryLimit(const std::string& root, const std::string& cgroup);

// The memory this process may use: physical memory, less where its cgroup's
// memory.max allows less.
int64_t AvailableMemory();

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_MEMORY_GATE_H_
