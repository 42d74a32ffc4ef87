// A global operator new for the test program that can be told to fail, so
// that every scratch allocation of the library can be made to fail in turn.
#ifndef PIXELPREP_TESTKIT_SUPPORT_FAILING_ALLOCATOR_H_
#define PIXELPREP_TESTKIT_SUPPORT_FAILING_ALLOCATOR_H_

namespace pixelprep::test {

// What a failing allocation throws: std::bad_alloc, as operator new does, or
// an exception of another type (derived from std::exception only), which shows that an
// entry point's guard catches every exception and not only bad_alloc.
enum class AllocationFailure { kBadAlloc, kOtherException };

// While alive, counts this thread's allocations through operator new and
// makes the one numbered fail_at (0 is the first) and every later one throw
// (std::bad_alloc unless told otherwise). A negative fail_at fails none and
// only counts.
class FailingAllocatorScope {
 public:
  explicit FailingAllocatorScope(long fail_at,
                                 AllocationFailure failure = AllocationFailure::kBadAlloc);
  ~FailingAllocatorScope();
  FailingAllocatorScope(const FailingAllocatorScope&) = delete;
  FailingAllocatorScope& operator=(const FailingAllocatorScope&) = delete;

  // Allocations asked for since the scope began, failed ones included.
  long allocations() const;
};

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_FAILING_ALLOCATOR_H_
