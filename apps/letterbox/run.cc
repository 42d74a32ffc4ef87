#include "run.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "digest.h"
#include "image_io.h"
#include "inputs.h"
#include "interruption.h"
#include "letterbox.h"
#include "manifest.h"
#include "memory_gate.h"
#include "ordered_pool.h"
#include "output_file.h"
#include "output_guard.h"
#include "output_set.h"
#include "pixelprep.h"
#include "progress.h"
#include "tensor_set.h"

namespace pixelprep::letterbox {
namespace {

constexpr char kProgram[] = "pixelprep-letterbox";

// Finished images may wait for those before them up to this many bytes
// (or 2 x jobs of them, when more), so that the largest files can be
// decoded first.
constexpr int64_t kWaitingBytes = int64_t{128} << 20;

// The program's own memory beside the images: code, libraries, manifest.
constexpr int64_t kOwnBytes = int64_t{64} << 20;

struct ImageResult {
  bool ok = false;
  std::string error;
  io::ReadInfo read;
  Placement placement;
  std::unique_ptr<uint8_t[]> item;  // the samples as the tensor holds them
  size_t item_bytes = 0;
  std::string hash;          // of the item's bytes
  std::vector<uint8_t> png;  // the canvas, when asked for
};

// The canvas as the tensor sees it: with gray, each pixel's gray value
// rounded, in all three channels.
void GrayCanvas(io::Bgr8Image* canvas) {
  for (size_t i = 0; i < canvas->pixels.size(); i += 3) {
    uint8_t* px = &canvas->pixels[i];
    const float gray = PixelRGBToGray(px[2], px[1], px[0]);
    const auto level = static_cast<uint8_t>(std::lround(std::min(gray, 255.0f)));
    px[0] = px[1] = px[2] = level;
  }
}

// The memory one image holds while it is letterboxed, asked of the gate
// once its header is read and given back when it is done.
class MemoryHeld {
 public:
  MemoryHeld(MemoryGate* gate, const Options& options) : gate_(gate), options_(options) {}
  ~MemoryHeld() {
    if (held_ > 0) gate_->Release(held_);
  }
  MemoryHeld(const MemoryHeld&) = delete;
  MemoryHeld& operator=(const MemoryHeld&) = delete;

  // The reader's bytes and, turned either way, the resized image, the
  // canvas and the item.
  static void Acquire(void* context, int width, int height, int64_t reading) {
    auto* self = static_cast<MemoryHeld*>(context);
    int64_t letterboxing = 0;
    for (const Placement& p :
         {Place(width, height, self->options_), Place(height, width, self->options_)}) {
      const int64_t canvas = int64_t{3} * p.canvas_width * p.canvas_height;
      letterboxing = std::max<int64_t>(letterboxing,
                                       int64_t{3} * p.resized_width * p.resized_height + canvas +
                                           static_cast<int64_t>(CanvasSamples(p, self->options_) *
                                                                SampleBytes(self->options_.dtype)));
    }
    self->held_ = reading + letterboxing;
    self->gate_->Acquire(self->held_);
  }

 private:
  MemoryGate* const gate_;
  const Options& options_;
  int64_t held_ = 0;
};

ImageResult LetterboxFile(const std::string& path, const Config& config, bool preview,
                          MemoryGate* gate) {
  const Options& options = config.options;
  ImageResult result;
  try {
    MemoryHeld held(gate, options);
    io::ReadOptions read = config.read;
    read.before_pixels = MemoryHeld::Acquire;
    read.before_pixels_context = &held;
    if (config.shrink_on_load) {
      read.shrink_target = FitTarget;
      read.shrink_target_context = const_cast<Options*>(&options);
    }
    io::Bgr8Image image;
    if (!io::ReadImage(path, read, &image, &result.read, &result.error)) {
      return result;
    }
    // Placed by the full size, so that boxes map back to the file's pixels
    // and the geometry is a full decode's.
    const bool turned = result.read.orientation >= 5;
    result.placement =
        result.read.shrink == 1
            ? Place(image.width, image.height, options)
            : Place(turned ? result.read.stored_height : result.read.stored_width,
                    turned ? result.read.stored_width : result.read.stored_height, options);
    const size_t samples = CanvasSamples(result.placement, options);
    result.item_bytes = samples * SampleBytes(options.dtype);
    // Not zeroed: the extraction writes every sample.
    result.item.reset(new uint8_t[result.item_bytes]);
    io::Bgr8Image canvas;
    if (!LetterboxTensor(View(image), options, result.placement, &canvas, result.item.get(),
                         &result.error)) {
      result.error = path + ": " + result.error;
      return result;
    }
    if (preview) {
      if (options.gray) GrayCanvas(&canvas);
      if (!io::EncodePng(canvas, &result.png, &result.error)) {
        result.error = path + ": preview: " + result.error;
        return result;
      }
    }
    // Per item, here on the workers: one digest of the whole file would be
    // a serial pass that slowed large runs by half or more.
    result.hash = digest::HexDigest(config.digest, result.item.get(), result.item_bytes);
    result.ok = true;
  } catch (const std::bad_alloc&) {
    result.error = path + ": out of memory";
  } catch (const std::exception& e) {
    result.error = path + ": " + e.what();
  }
  return result;
}

void PrintPlacement(const std::string& file, const Placement& p) {
  std::printf("%s: %dx%d -> %dx%d", file.c_str(), p.width, p.height, p.resized_width,
              p.resized_height);
  if (p.crop_width != p.resized_width || p.crop_height != p.resized_height) {
    std::printf(", cut to %dx%d at (%d, %d),", p.crop_width, p.crop_height, p.crop_x, p.crop_y);
  }
  std::printf(" at offset (%d, %d) on a %dx%d canvas, scale %.6f", p.offset_x, p.offset_y,
              p.canvas_width, p.canvas_height, p.scale_x);
  if (p.scale_y != p.scale_x) std::printf(" x %.6f", p.scale_y);
  std::printf("\n  canvas box -> original: x = (x - %d) / %.6f, y = (y - %d) / %.6f\n",
              p.offset_x - p.crop_x, p.scale_x, p.offset_y - p.crop_y, p.scale_y);
}

std::string ShapeText(const std::vector<int64_t>& shape) {
  std::string text;
  for (size_t i = 0; i < shape.size(); ++i) {
    text += (i > 0 ? "x" : "") + std::to_string(shape[i]);
  }
  return text;
}

// The order to start the files in: the largest on disk first, so that the
// run does not end on one large image decoding alone; a file that cannot
// be examined counts as empty (its reading then says why).
std::vector<int> LargestFirst(const std::vector<std::string>& files) {
  std::vector<std::pair<int64_t, int>> sizes;
  for (int i = 0; i < static_cast<int>(files.size()); ++i) {
    struct stat st;
    const bool known = stat(files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
    sizes.emplace_back(known ? -static_cast<int64_t>(st.st_size) : 0, i);
  }
  std::sort(sizes.begin(), sizes.end());
  std::vector<int> order;
  for (const auto& size_and_index : sizes) order.push_back(size_and_index.second);
  return order;
}

// The last part of a path, as the manifest names the files beside it.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// error without the "file: " it starts with, for the manifest.
std::string Reason(const std::string& file, const std::string& error) {
  const std::string prefix = file + ": ";
  return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
}

// What --output names: PATH.npy, PATH.json, ... for PATH (a trailing .npy
// dropped), or letterbox.npy, ... inside PATH when it is a folder.
std::string OutputStem(const std::string& output) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return output + (output.back() == '/' ? "" : "/") + "letterbox";
  }
  const std::string suffix = ".npy";
  if (output.size() > suffix.size() &&
      output.compare(output.size() - suffix.size(), suffix.size(), suffix) == 0 &&
      output[output.size() - suffix.size() - 1] != '/') {
    return output.substr(0, output.size() - suffix.size());
  }
  return output;
}

// Raises the soft limit on open files towards the hard one so that count
// descriptors fit; false when the hard limit is lower.
bool OpenFilesAllow(int64_t count) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(count)) {
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(count)) {
      return false;
    }
    limit.rlim_cur = rlim_t(count);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  return true;
}

// The preview of the image at index of a run of several.
std::string PreviewPath(const std::string& stem, int64_t index) {
  char number[32];
  std::snprintf(number, sizeof number, "-preview-%05lld.png", static_cast<long long>(index));
  return stem + number;
}

// Writes bytes to file and, unless written is null, describes them for the
// manifest.
bool WriteWhole(OutputFile* file, const std::vector<uint8_t>& bytes, digest::Algorithm algorithm,
                WrittenFile* written, std::string* error) {
  if (!file->Open(error) || !file->Write(bytes.data(), bytes.size(), error)) {
    return false;
  }
  if (written == nullptr) return true;
  *written = {BaseName(file->path()), static_cast<int64_t>(bytes.size()),
              digest::HexDigest(algorithm, bytes.data(), bytes.size())};
  return true;
}

// Puts one preview of a run of several in place by itself, so that a run
// holds one at a time, and names it in entry.
bool WritePreview(const std::string& path, const std::vector<uint8_t>& png,
                  digest::Algorithm algorithm, ManifestEntry* entry, std::string* error) {
  OutputFile file(path);
  entry->preview.emplace();
  return WriteWhole(&file, png, algorithm, &*entry->preview, error) &&
         CommitTogether({&file}, error);
}

// Ends the tensors, writes the preview of a single image (canvas_png) and
// the manifest, which describes the others, and puts the set in place with
// the manifest last.
bool CommitOutputs(TensorSet* tensors, const std::vector<uint8_t>* canvas_png,
                   const std::string& png_path, const std::string& json_path, Manifest* manifest,
                   std::string* error) {
  if (!tensors->Finish(error)) return false;
  manifest->tensor_data_offset = tensors->data_offset();
  if (tensors->sharded()) {
    manifest->shards = tensors->shards();
  } else {
    manifest->tensor = BaseName(tensors->tensor().path());
    manifest->tensor_bytes = tensors->tensor().bytes();
  }
  std::vector<OutputFile*> set = tensors->files();
  OutputFile preview(png_path);
  if (canvas_png != nullptr) {
    manifest->preview.emplace();
    if (!WriteWhole(&preview, *canvas_png, manifest->digest, &*manifest->preview, error)) {
      return false;
    }
    set.push_back(&preview);
  }
  const std::string json = ManifestJson(*manifest);
  OutputFile manifest_json(json_path);
  if (!WriteWhole(&manifest_json, std::vector<uint8_t>(json.begin(), json.end()), manifest->digest,
                  nullptr, error)) {
    return false;
  }
  set.push_back(&manifest_json);
  // A stop held back by the commit comes after this scope.
  SignalsHeld held;
  if (!CommitTogether(set, error)) return false;
  NoteSetInPlace();
  return true;
}

// The files of the run: the inputs and the list of --files-from, folders
// expanded, with what was passed over named. False when there are none.
bool ListFiles(const Config& config, std::vector<std::string>* files) {
  std::vector<std::string> inputs = config.inputs;
  std::vector<PassedOver> passed_over;
  std::string error;
  if ((!config.files_from.empty() && !ReadPathList(config.files_from, &inputs, &error)) ||
      !ExpandInputs(inputs, config.listing, files, &passed_over, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return false;
  }
  for (const PassedOver& entry : passed_over) {
    std::fprintf(stderr, "%s: skipped %s: %s\n", kProgram, entry.path.c_str(),
                 entry.reason.c_str());
  }
  if (files->empty()) {
    std::fprintf(stderr, "%s: no photo files in the given folders\n", kProgram);
    return false;
  }
  return true;
}

ShardFormat ShardFormatOf(const Config& config) {
  return config.webdataset ? ShardFormat::kWebDataset : ShardFormat::kNpy;
}

// The names a run writes.
struct OutputPaths {
  std::string stem;
  std::string png;                // the canvas of a single image
  std::string json;               // the manifest
  bool previews = false;          // a PNG of each image of a run of several
  std::vector<std::string> read;  // what no output may touch: the inputs, the list
};

// Holds the set of paths for this run (another run on it meanwhile is
// refused) and removes what an earlier, killed run left; false when the set
// cannot be held.
bool HoldOutputs(const OutputPaths& paths, int* hold) {
  std::string error;
  if (!outputs::Hold(paths.stem, hold, &error) ||
      !outputs::RemoveLeftovers(paths.stem, paths.read, &error)) {
    std::fprintf(stderr, "%s: %s; nothing done\n", kProgram, error.c_str());
    return false;
  }
  return true;
}

// Names the outputs of a run of count images and, when one of them is an
// input or the run cannot be held, says why and returns the exit status;
// 0 when the run may go on.
int PlanOutputs(const Config& config, const std::vector<std::string>& files, OutputPaths* paths) {
  const int count = static_cast<int>(files.size());
  const bool single = count == 1;
  if (config.options.minimal && !single) {
    std::fprintf(stderr,
                 "%s: --minimal gives each image its own canvas size, so it "
                 "takes one image (got %d)\n",
                 kProgram, count);
    return 2;
  }
  paths->stem = OutputStem(config.output);
  paths->png = paths->stem + ".png";
  paths->json = paths->stem + ".json";
  paths->previews = config.preview && !single;
  std::vector<std::string> outputs = {paths->png, paths->json};
  for (int i = 0; paths->previews && i < count; ++i) {
    outputs.push_back(PreviewPath(paths->stem, i));
  }
  if (config.shard_size > 0 || config.webdataset) {
    const int64_t shards =
        config.shard_size > 0 ? (count + config.shard_size - 1) / config.shard_size : 1;
    // The set's files are named together at the commit and held open until
    // then, two descriptors each.
    char refusal[256] = "";
    if (config.shard_size > 0 &&
        PixelprepCheckShardCount(count, config.shard_size, refusal, sizeof refusal) != 0) {
      std::fprintf(stderr, "%s: %s\n", kProgram, refusal);
      return 2;
    }
    if (!OpenFilesAllow(2 * shards + 64)) {
      std::fprintf(stderr,
                   "%s: %d images in shards of %lld make %lld shards, more than the "
                   "open-file limit lets a run hold open; choose a larger --shard-size\n",
                   kProgram, count, static_cast<long long>(config.shard_size),
                   static_cast<long long>(shards));
      return 2;
    }
    for (int64_t k = 0; k < shards; ++k) {
      outputs.push_back(ShardPath(paths->stem, k, ShardFormatOf(config)));
    }
  } else {
    outputs.push_back(paths->stem + ".npy");
  }
  std::string clash_output;
  std::string clash_input;
  paths->read = files;  // the list too: no output replaces it
  if (!config.files_from.empty() && config.files_from != "-") {
    paths->read.push_back(config.files_from);
  }
  if (FindOutputThatIsAnInput(outputs, paths->read, &clash_output, &clash_input)) {
    std::fprintf(stderr,
                 "%s: the output %s is the input %s; nothing done (choose "
                 "another --output)\n",
                 kProgram, clash_output.c_str(), clash_input.c_str());
    return 2;
  }
  return 0;
}

// The letterboxing of a run's files and what it makes of them, in input
// order: the tensors, the previews and the manifest.
class Batch {
 public:
  Batch(const Config& config, const std::vector<std::string>& files, const OutputPaths& paths)
      : config_(config), files_(files), paths_(paths), single_(files.size() == 1) {
    manifest_.layout = config.options.interleaved ? "NHWC" : "NCHW";
    manifest_.options = config.options;
    manifest_.preset = config.preset;
    manifest_.read = config.read;
    manifest_.shard_size = config.shard_size;
    manifest_.webdataset = config.webdataset;
    manifest_.digest = config.digest;
    manifest_.shrink_on_load = config.shrink_on_load;
  }

  // Letterboxes every file on the configured threads; false when writing
  // failed, with the reason in error().
  bool LetterboxAll() {
    const int count = static_cast<int>(files_.size());
    jobs_ = std::min(config_.jobs, count);
    Progress progress(count, !config_.quiet);
    const auto start = std::chrono::steady_clock::now();
    const int64_t item_bytes = CanvasSamples(Place(1, 1, config_.options), config_.options) *
                               SampleBytes(config_.options.dtype);
    const int64_t waiting = std::max(kWaitingBytes, 2 * jobs_ * item_bytes);
    // What the images in flight may hold: the process's memory less what
    // waits and the program's own.
    MemoryGate gate(AvailableMemory() - waiting - 3 * jobs_ * item_bytes - kOwnBytes);
    RunOrdered<ImageResult>(
        LargestFirst(files_), jobs_, waiting, 2 * jobs_,
        [&](int i) { return LetterboxFile(files_[i], config_, single_ || paths_.previews, &gate); },
        [](const ImageResult& r) { return static_cast<int64_t>(r.item_bytes + r.png.size()); },
        [&](int i, ImageResult&& result) {
          const bool go_on = Take(i, std::move(result), &progress);
          progress.Update(i + 1);
          return go_on;  // a full disk stops the run
        });
    progress.Finish();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return !write_failed_;
  }

  // Puts the set in place, the manifest last; false with the reason in
  // error().
  bool Commit() {
    manifest_.shape = {tensors_->count()};
    for (const int64_t extent : ItemShape(manifest_.images[0].placement)) {
      manifest_.shape.push_back(extent);
    }
    // From here a stop waits for the run to end: the set is being put in
    // place, or is in place.
    const SignalsHeld held;
    return CommitOutputs(tensors_.get(), single_ ? &canvas_png_ : nullptr, paths_.png, paths_.json,
                         &manifest_, &error_);
  }

  // The summary on standard output.
  void PrintSummary() const;

  const Manifest& manifest() const { return manifest_; }
  const std::string& error() const { return error_; }

 private:
  // Every image of a run but a --minimal one has the canvas of the options.
  std::vector<int64_t> ItemShape(const Placement& p) const {
    const Options& options = config_.options;
    const int64_t channels = TensorChannels(options);
    const int64_t width = options.minimal ? p.canvas_width : options.width;
    const int64_t height = options.minimal ? p.canvas_height : options.height;
    return options.interleaved ? std::vector<int64_t>{height, width, channels}
                               : std::vector<int64_t>{channels, height, width};
  }

  // Takes the outcome for file i into the set or the skipped ones; false
  // when writing failed.
  bool Take(int i, ImageResult&& result, Progress* progress);
  // Appends the item of result, and for a webdataset the entry with it,
  // which learns its place.
  bool Append(const ImageResult& result, ManifestEntry* entry);

  const Config& config_;
  const std::vector<std::string>& files_;
  const OutputPaths& paths_;
  const bool single_;
  Manifest manifest_;
  std::unique_ptr<TensorSet> tensors_;  // made with the first image read
  std::vector<uint8_t> canvas_png_;     // for a single image
  std::string error_;
  bool write_failed_ = false;
  int jobs_ = 1;
  double seconds_ = 0;
};

bool Batch::Take(int i, ImageResult&& result, Progress* progress) {
  ManifestEntry entry;
  entry.file = files_[i];
  entry.placement = result.placement;
  entry.hash = result.hash;
  if (result.ok && !tensors_) {
    // The first image's canvas is the one a --minimal run takes.
    tensors_ =
        std::make_unique<TensorSet>(paths_.stem, config_.shard_size, ItemShape(result.placement),
                                    config_.options.dtype, ShardFormatOf(config_), config_.digest);
  }
  if (!result.ok) {
    manifest_.skipped.push_back({files_[i], Reason(files_[i], result.error)});
    progress->Clear();
    std::fprintf(stderr, "%s: %s%s\n", kProgram, single_ ? "" : "skipped ", result.error.c_str());
  } else if (paths_.previews && !WritePreview(PreviewPath(paths_.stem, manifest_.images.size()),
                                              result.png, config_.digest, &entry, &error_)) {
    write_failed_ = true;
  } else if (!Append(result, &entry)) {
    write_failed_ = true;
  } else {
    if (result.read.damaged) {
      progress->Clear();
      std::fprintf(stderr, "%s: kept damaged %s: %s\n", kProgram, files_[i].c_str(),
                   result.read.damage.c_str());
    }
    if (single_) canvas_png_ = std::move(result.png);
    manifest_.images.push_back(std::move(entry));
  }
  return !write_failed_;
}

bool Batch::Append(const ImageResult& result, ManifestEntry* entry) {
  entry->read = result.read;
  if (!config_.webdataset) {
    return tensors_->Append(result.item.get(), &entry->shard, &entry->index, &error_);
  }
  tensors_->NextPlace(&entry->shard, &entry->index);
  entry->key = SampleKey(tensors_->count());
  return tensors_->AppendSample(result.item.get(), SampleJson(*entry, manifest_), &error_);
}

void Batch::PrintSummary() const {
  const std::string& stem = paths_.stem;
  if (single_) PrintPlacement(files_[0], manifest_.images[0].placement);
  std::string written = paths_.json;
  if (single_) written += ", " + paths_.png;
  if (paths_.previews) {
    written += ", " + std::to_string(manifest_.images.size()) + " previews " +
               PreviewPath(stem, 0) + " ...";
  }
  const std::string tensor_names = tensors_->sharded()
                                       ? std::to_string(manifest_.shards.size()) + " shards " +
                                             ShardPath(stem, 0, ShardFormatOf(config_)) + " ..."
                                       : stem + ".npy";
  std::printf("wrote %s (%s %s, %s), %s\n", tensor_names.c_str(),
              ShapeText(manifest_.shape).c_str(), DtypeName(config_.options.dtype),
              manifest_.layout.c_str(), written.c_str());
  if (!single_) {
    const int count = static_cast<int>(files_.size());
    std::printf("letterboxed %d of %d images in %.2f s (%.1f images/s, %d %s)\n",
                count - static_cast<int>(manifest_.skipped.size()), count, seconds_,
                count / seconds_, jobs_, jobs_ == 1 ? "thread" : "threads");
  }
}

}  // namespace

int Run(const Config& config) {
  RemoveTemporariesOnStop();
  std::vector<std::string> files;
  if (!ListFiles(config, &files)) return 1;
  OutputPaths paths;
  if (const int refused = PlanOutputs(config, files, &paths); refused != 0) return refused;
  int hold = -1;  // released when the process ends
  if (!HoldOutputs(paths, &hold)) return 1;
  Batch batch(config, files, paths);
  if (!batch.LetterboxAll()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, batch.error().c_str());
    return 1;
  }
  const int count = static_cast<int>(files.size());
  const int skipped = static_cast<int>(batch.manifest().skipped.size());
  if (batch.manifest().images.empty()) {
    if (count > 1) {
      std::fprintf(stderr, "%s: none of %d images could be read; nothing written\n", kProgram,
                   count);
    }
    return 1;
  }
  if (!batch.Commit()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, batch.error().c_str());
    return 1;
  }
  if (config.quiet) return skipped > 0 ? 1 : 0;
  batch.PrintSummary();
  if (skipped > 0) {
    std::fprintf(stderr, "%s: skipped %d of %d images\n", kProgram, skipped, count);
    return 1;
  }
  return 0;
}

}  // namespace pixelprep::letterbox
