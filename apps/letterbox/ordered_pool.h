// Runs work(i) for every i of a permutation of 0 .. count - 1 on several
// threads, starting them in the permutation's order (the largest first, so
// that no large one is left running alone at the end), and hands every
// result to the calling thread in increasing i, so outputs keep the input
// order however the work interleaves. Results that wait to be handed over
// are bounded by bytes: once those waiting hold at least the budget, work
// goes on in input order, a worker starting the lowest index not yet
// started only when it is below the next one handed over plus window, so at
// most the budget plus window + jobs results ever wait. When
// deliver returns false, no further work starts and nothing more is
// delivered; work already running finishes first.
#ifndef PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_
#define PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pixelprep::letterbox {

// work: Result(int), bytes: int64_t(const Result&) and deliver:
// bool(int, Result&&) must not throw; work runs on jobs worker threads,
// deliver on the calling thread, bytes on both.
template <typename Result, typename Work, typename Bytes, typename Deliver>
void RunOrdered(const std::vector<int>& start_order, int jobs, int64_t budget, int window,
                Work work, Bytes bytes, Deliver deliver) {
  const int count = static_cast<int>(start_order.size());
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, Result> done;  // results waiting to be handed over
  std::vector<bool> started(count, false);
  int next_in_order = 0;  // the next place in start_order to look at
  int lowest_unstarted = 0;
  int next_delivery = 0;
  int64_t waiting = 0;  // bytes of the results in done
  bool stopped = false;
  constexpr int kNone = -1;  // no more work
  constexpr int kWait = -2;  // none may start now

  // The index to start next, kNone or kWait; call locked.
  const auto choose = [&]() -> int {
    while (next_in_order < count && started[start_order[next_in_order]]) ++next_in_order;
    while (lowest_unstarted < count && started[lowest_unstarted]) ++lowest_unstarted;
    if (stopped || lowest_unstarted >= count) return kNone;
    if (waiting < budget) return start_order[next_in_order];
    return lowest_unstarted < next_delivery + window ? lowest_unstarted : kWait;
  };
  const auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      int index = kWait;
      changed.wait(lock, [&] { return (index = choose()) != kWait; });
      if (index == kNone) return;
      started[index] = true;
      lock.unlock();
      Result result = work(index);
      const int64_t size = bytes(result);
      lock.lock();
      done.emplace(index, std::move(result));
      waiting += size;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);

  for (int index = 0; index < count; ++index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return done.count(index) > 0; });
    const auto found = done.find(index);
    Result result = std::move(found->second);
    done.erase(found);
    waiting -= bytes(result);
    next_delivery = index + 1;
    changed.notify_all();
    lock.unlock();
    if (!deliver(index, std::move(result))) {
      lock.lock();
      stopped = true;  // the workers take no more
      changed.notify_all();
      break;
    }
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_ORDERED_POOL_H_
