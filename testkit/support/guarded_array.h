// Test buffers whose last element ends right at an inaccessible page, so that
// a read or write even one byte past the end crashes, with a poison pattern
// so that "nothing written" can be checked.
#ifndef PIXELPREP_TESTKIT_SUPPORT_GUARDED_ARRAY_H_
#define PIXELPREP_TESTKIT_SUPPORT_GUARDED_ARRAY_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pixelprep::test {

template <typename T>
class GuardedArray {
 public:
  // count elements, every byte set to poison.
  explicit GuardedArray(std::size_t count, uint8_t poison = 0xA5) : count_(count), poison_(poison) {
    Map(0);
    std::memset(mapping_, poison, data_pages_);
  }

  // count elements of zero bytes, for records far larger than the machine's
  // memory: nothing is reserved or written up front, and a page costs memory
  // only once it is touched, so a call may be given a record's whole extent
  // as long as it reads or writes little of it. The poison is 0; Untouched()
  // would read every page and is not for these.
  struct Sparse {};
  GuardedArray(std::size_t count, Sparse) : count_(count), poison_(0) { Map(MAP_NORESERVE); }

  ~GuardedArray() { munmap(mapping_, mapping_bytes_); }
  GuardedArray(const GuardedArray&) = delete;
  GuardedArray& operator=(const GuardedArray&) = delete;

  T* data() { return begin_; }
  const T* data() const { return begin_; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return begin_[i]; }
  const T& operator[](std::size_t i) const { return begin_[i]; }

  // Whether every byte of the array still holds the poison pattern.
  bool Untouched() const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(begin_);
    for (std::size_t i = 0; i < count_ * sizeof(T); ++i) {
      if (b[i] != poison_) return false;
    }
    return true;
  }

  // Whether the bytes of the mapping before the array (at least a page)
  // still hold the poison pattern.
  bool FrontGuardIntact() const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(begin_);
    for (const uint8_t* p = mapping_; p < b; ++p) {
      if (*p != poison_) return false;
    }
    return true;
  }

 private:
  // One writable page in front (to see stray writes before the array), the
  // array's pages, and one inaccessible page behind.
  void Map(int flags) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = count_ * sizeof(T);
    data_pages_ = (bytes + page - 1) / page * page + page;
    mapping_bytes_ = data_pages_ + page;
    void* m = mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    mapping_ = static_cast<uint8_t*>(m);
    if (mprotect(mapping_ + data_pages_, page, PROT_NONE) != 0) {
      munmap(mapping_, mapping_bytes_);
      throw std::runtime_error("mprotect failed");
    }
    begin_ = reinterpret_cast<T*>(mapping_ + data_pages_ - bytes);
  }

  std::size_t count_;
  uint8_t poison_;
  std::size_t data_pages_ = 0;
  std::size_t mapping_bytes_ = 0;
  uint8_t* mapping_ = nullptr;
  T* begin_ = nullptr;
};

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_GUARDED_ARRAY_H_
