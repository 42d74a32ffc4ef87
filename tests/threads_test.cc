// Every entry point called from eight threads at once, many times, on
// buffers of its own (the sources are shared and only read): each result must
// equal the same call made alone. Run under ThreadSanitizer, this also shows
// that no call touches memory that another thread writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "pixelprep.h"
#include "support/call_output.h"
#include "support/forced_isa.h"

namespace {

using pixelprep::test::StatusAndBytes;

constexpr int kThreads = 8;
constexpr int kRounds = 20;

// One call and the bytes it leaves: its status, then its output.
struct Call {
  std::string name;
  std::function<std::vector<uint8_t>()> run;
};

// Read-only inputs that every thread shares.
struct Sources {
  static constexpr int kWidth = 67, kHeight = 41;
  std::vector<uint8_t> bgr;  // kWidth x kHeight x 3

  Sources() : bgr(kWidth * kHeight * 3) {
    std::mt19937 random(11);
    for (uint8_t& b : bgr) b = static_cast<uint8_t>(random());
  }
};

std::vector<Call> EveryCall(const Sources& s) {
  std::vector<Call> calls;
  calls.push_back({"FillWithPadValue", [] {
                     std::vector<uint8_t> pixels(31 * 17 * 3);
                     ImageBuffer image{31, 17, 3, pixels.data()};
                     const uint8_t value[3] = {114, 115, 116};
                     const int status = FillWithPadValue(&image, value);
                     return StatusAndBytes(status, pixels.data(), pixels.size());
                   }});
  calls.push_back({"statistics", [&s] {
                     const int count = Sources::kWidth * Sources::kHeight;
                     float r[16];
                     CalcMean(s.bgr.data(), count, r[0], r[1], r[2], r[3]);
                     CalcStd(s.bgr.data(), count, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
                     CalcMinMax(s.bgr.data(), count, r[8], r[9], r[10], r[11], r[12], r[13], r[14],
                                r[15]);
                     return StatusAndBytes(PIXELPREP_OK, r, 16);
                   }});
  calls.push_back({"CropRect", [&s] {
                     std::vector<uint8_t> pixels(29 * 13 * 3);
                     const ImageBuffer large{Sources::kWidth, Sources::kHeight, 3,
                                             const_cast<uint8_t*>(s.bgr.data())};
                     ImageBuffer small{29, 13, 3, pixels.data()};
                     const ImageRect rect{17, 9, 29, 13};
                     const int status = CropRect(&large, &rect, &small);
                     return StatusAndBytes(status, pixels.data(), pixels.size());
                   }});
  calls.push_back({"PasteRect", [&s] {
                     std::vector<uint8_t> canvas(80 * 50 * 3, 114);
                     const ImageBuffer small{Sources::kWidth, Sources::kHeight, 3,
                                             const_cast<uint8_t*>(s.bgr.data())};
                     ImageBuffer large{80, 50, 3, canvas.data()};
                     const ImageRect rect{6, 4, Sources::kWidth, Sources::kHeight};
                     const int status = PasteRect(&small, &rect, &large);
                     return StatusAndBytes(status, canvas.data(), canvas.size());
                   }});
  for (auto [name, resize] : {std::pair{"ResizeBilinear", &ResizeBilinear},
                              std::pair{"ResizeBilinearParallel", &ResizeBilinearParallel}}) {
    calls.push_back({name, [&s, resize = resize] {
                       std::vector<uint8_t> pixels(101 * 23 * 3);
                       const ImageBuffer src{Sources::kWidth, Sources::kHeight, 3,
                                             const_cast<uint8_t*>(s.bgr.data())};
                       ImageBuffer dst{101, 23, 3, pixels.data()};
                       const int status = resize(&src, &dst);
                       return StatusAndBytes(status, pixels.data(), pixels.size());
                     }});
  }
  // Statistics computed from the image, so that each extraction also runs
  // the statistics inside its call.
  const ExtractParams params{StatImagePerChannel, {0, 0, 0}, StatImagePerChannel, {1, 1, 1},
                             RangePerChannel,     1,         LayoutPlanar};
  for (auto [name, extract, planes] :
       {std::tuple{"ExtractRGB24AsGray", &ExtractRGB24AsGray, 1},
        std::tuple{"ExtractRGB24AsColor", &ExtractRGB24AsColor, 3}}) {
    calls.push_back({name, [&s, params, extract = extract, planes = planes] {
                       std::vector<float> out(planes * Sources::kWidth * Sources::kHeight);
                       const ImageBuffer src{Sources::kWidth, Sources::kHeight, 3,
                                             const_cast<uint8_t*>(s.bgr.data())};
                       const int status = extract(&src, out.data(), &params);
                       return StatusAndBytes(status, out.data(), out.size());
                     }});
  }
  return calls;
}

class Threads : public pixelprep::test::ForcedIsaTest {};

TEST_P(Threads, EveryEntryPointGivesTheSameBytesAsWhenCalledAlone) {
  const Sources sources;
  const std::vector<Call> calls = EveryCall(sources);
  std::vector<std::vector<uint8_t>> alone;
  for (const Call& call : calls) alone.push_back(call.run());

  // Each thread records its first mismatch; gtest assertions stay on the
  // main thread.
  std::vector<std::string> mismatch(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Start together, so that the calls overlap.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds && mismatch[t].empty(); ++round) {
        // Each thread walks the calls from its own starting point, so that
        // different entry points run side by side too.
        for (size_t i = 0; i < calls.size(); ++i) {
          const size_t c = (i + t) % calls.size();
          if (calls[c].run() != alone[c]) {
            mismatch[t] = calls[c].name + " in round " + std::to_string(round);
            break;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatch[t], "") << "thread " << t;
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(Threads);

}  // namespace
