// PixelprepTensorBatch: PixelprepTensor of many images in one call, on the
// library's own threads, so that a caller holding a lock per call (Python's)
// takes it once for the whole batch.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pixelprep/pipeline.h"
#include "report.h"
#include "source.h"
#include "tensor.h"

namespace {

using pixelprep::capi::Report;

// Room for the reason TensorPlacedBy writes; the buffer is on Item's stack, so each worker has its
// own.
constexpr size_t kReasonBytes = 4096;

// The batch's lowest failure: its index and reason.
class Failure {
 public:
  // The batch passes its count as none: every image index is below it, so any failure replaces it,
  // and an index still equal to the count means none failed.
  explicit Failure(size_t none) : index_(none) {}
  void Record(size_t index, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Workers finish in any order. If image 7 fails before image 3, the later call replaces it,
    // and the reverse order leaves 3 in place, so the report does not depend on timing.
    if (index < index_) index_ = index, reason_ = reason;
  }
  // Read without the lock, so only once the workers are joined.
  size_t index() const { return index_; }
  const std::string& reason() const { return reason_; }

 private:
  std::mutex mutex_;
  size_t index_;
  std::string reason_;
};

// Item index: the source brought to blue, green, red in scratch when it is
// not already, then its tensor.
void Item(const PixelprepSourceImage& source, const PixelprepTensorOptions& options,
          PixelprepPlacement* placement, uint8_t* tensor, size_t item_bytes,
          std::vector<uint8_t>* scratch, size_t index, Failure* failure) {
  char reason[kReasonBytes];
  const std::string refusal = pixelprep::capi::SourceRefusal(source);
  if (!refusal.empty()) return failure->Record(index, refusal);
  ImageBuffer bgr = source.image;
  if (!pixelprep::capi::IsBgr(source)) {
    try {
      // The worker's vector is reused from image to image, so its capacity is kept. The cast comes
      // first so that the product is computed in size_t.
      scratch->resize(static_cast<size_t>(source.image.width) * source.image.height * 3);
    } catch (const std::bad_alloc&) {
      // Caught here because an exception leaving a pool thread's function would end the process;
      // this way it counts as this image's failure.
      return failure->Record(index, "out of memory");
    }
    pixelprep::capi::ToBgr(source, scratch->data());
    bgr = ImageBuffer{source.image.width, source.image.height, 3, scratch->data()};
  }
  const bool placed = source.placed_width != 0;
  if (pixelprep::capi::TensorPlacedBy(&bgr, placed ? source.placed_width : bgr.width,
                                      placed ? source.placed_height : bgr.height, &options,
                                      placement, tensor, item_bytes, reason, sizeof reason) != 0) {
    failure->Record(index, reason);
  }
}

}  // namespace

extern "C" int PixelprepTensorBatch(const PixelprepSourceImage* sources, size_t count,
                                    const PixelprepTensorOptions* options, int32_t jobs,
                                    PixelprepPlacement* placements, void* tensors,
                                    size_t item_bytes, size_t* failed, char* error,
                                    size_t error_size) {
  Report("", error, error_size);
  // Set before any check, so a refused argument leaves the count here, which is no image's index.
  if (failed != nullptr) *failed = count;
  try {
    if (options == nullptr || (count > 0 && (sources == nullptr || tensors == nullptr))) {
      Report("no images, options or tensors given", error, error_size);
      return 1;
    }
    if (jobs < 1) {
      Report("jobs must be 1 or more, got " + std::to_string(jobs), error, error_size);
      return 1;
    }
    // Keeps i * item_bytes in the workers from wrapping; count is tested first because it is the
    // divisor.
    if (count > 0 && item_bytes > std::numeric_limits<size_t>::max() / count) {
      Report("the tensors do not fit the address space", error, error_size);
      return 1;
    }
    if (PixelprepCheckTensorOptions(options, error, error_size) != 0) return 1;
    Failure failure(count);
    std::atomic<size_t> next{0};
    // Each worker takes the next image until none is left: mixed sizes
    // spread by themselves.
    const auto work = [&] {
      std::vector<uint8_t> scratch;
      // The atomic increment hands each index to one worker. A failed image does not stop the
      // loop, so the lowest failure is known at the end.
      for (size_t i = next++; i < count; i = next++) {
        Item(sources[i], *options, placements == nullptr ? nullptr : placements + i,
             static_cast<uint8_t*>(tensors) + i * item_bytes, item_bytes, &scratch, i, &failure);
      }
    };
    // With 8 jobs and 3 images this is 3. With no images it is 0, and work() below returns at
    // once.
    const size_t threads = std::min<size_t>(static_cast<size_t>(jobs), count);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too.
    for (size_t t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads: the others take the work
      }
    }
    work();
    // The workers hold references to this function's locals, and failure is final only after the
    // last join.
    for (std::thread& thread : pool) thread.join();
    if (failure.index() == count) return 0;
    if (failed != nullptr) *failed = failure.index();
    Report(failure.reason(), error, error_size);
    return 1;
  } catch (const std::bad_alloc&) {
    Report("out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(e.what(), error, error_size);
  }
  return 1;
}
