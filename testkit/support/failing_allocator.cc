/*
 * Replaces the program's global operator new and delete, with a per-thread switch that makes
 * allocations fail on demand. The forms of new defined here go through Allocate, which counts and
 * may throw while a scope is armed and otherwise takes memory from aligned_alloc. The scope object
 * holds no state of its own: its constructor sets the thread's variables and its destructor
 * disarms them, so scopes on one thread must not overlap.
 */
#include "support/failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

namespace pixelprep::test {
namespace {

// Per thread, so that a scope in one test thread never fails another's
// allocations.
thread_local bool armed = false;
thread_local long fail_at_count = -1;
// Advances only while armed, so allocations outside a scope are not numbered.
thread_local long allocation_count = 0;
thread_local AllocationFailure failure_kind = AllocationFailure::kBadAlloc;

// Thrown for AllocationFailure::kOtherException. It holds no string, so
// throwing it allocates nothing through operator new.
struct InjectedFailure : std::exception {
  const char* what() const noexcept override { return "allocation failure injected by a test"; }
};

void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
  if (armed) {
    // The count moves before the failure test, so failed requests are counted too. With
    // fail_at_count 2, requests 0 and 1 succeed and 2 onwards throw.
    const long index = allocation_count++;
    if (fail_at_count >= 0 && index >= fail_at_count) {
      if (failure_kind == AllocationFailure::kOtherException) {
        throw InjectedFailure();
      }
      throw std::bad_alloc();
    }
  }
  // aligned_alloc wants a size that is a multiple of the alignment.
  size = (size + align - 1) / align * align;
  // With alignment 16, a size of 20 has become 32, but 0 stays 0. aligned_alloc may return null
  // for that, which would be mistaken for lack of memory.
  if (size == 0) size = align;
  void* p = std::aligned_alloc(align, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

FailingAllocatorScope::FailingAllocatorScope(long fail_at, AllocationFailure failure) {
  fail_at_count = fail_at;
  failure_kind = failure;
  // Each scope numbers its requests from 0 again.
  allocation_count = 0;
  armed = true;
}

FailingAllocatorScope::~FailingAllocatorScope() { armed = false; }

long FailingAllocatorScope::allocations() const { return allocation_count; }

}  // namespace pixelprep::test

void* operator new(std::size_t size) { return pixelprep::test::Allocate(size); }
void* operator new[](std::size_t size) { return pixelprep::test::Allocate(size); }
// The nothrow forms must not let an exception out, so an injected failure of either kind becomes a
// null pointer, and is still counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return pixelprep::test::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return pixelprep::test::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return pixelprep::test::Allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return pixelprep::test::Allocate(size, static_cast<std::size_t>(align));
}
// Every form of delete can use free, because Allocate's memory comes from aligned_alloc whatever
// the alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
