// Runs work(i) for i = 0 .. count - 1 on several threads and hands every
// result to the calling thread in increasing i, so outputs keep the input
// order however the work interleaves. At most window results wait to be
// handed over at any time, which bounds the memory a run holds. When
// deliver returns false, no further work starts and nothing more is
// delivered; work already running finishes first.
#ifndef PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_
#define PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pixelprep::letterbox {

// work: Result(int) and deliver: bool(int, Result&&) must not throw; work
// runs on jobs worker threads, deliver on the calling thread.
template <typename Result, typename Work, typename Deliver>
void RunOrdered(int count, int jobs, int window, Work work, Deliver deliver) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> slots(window);
  int next = 0;       // the next index a worker takes
  int delivered = 0;  // indices below this are handed over

  const auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return next >= count || next < delivered + window; });
      if (next >= count) return;
      const int index = next++;
      lock.unlock();
      Result result = work(index);
      lock.lock();
      slots[index % window] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);

  for (int index = 0; index < count; ++index) {
    std::optional<Result>& slot = slots[index % window];
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return slot.has_value(); });
    Result result = std::move(*slot);
    slot.reset();
    delivered = index + 1;
    changed.notify_all();
    lock.unlock();
    if (!deliver(index, std::move(result))) {
      lock.lock();
      next = count;  // the workers take no more
      changed.notify_all();
      break;
    }
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_
