#include "run.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "image_io.h"
#include "inputs.h"
#include "interruption.h"
#include "letterbox.h"
#include "manifest.h"
#include "ordered_pool.h"
#include "output_file.h"
#include "output_guard.h"
#include "pixelprep.h"
#include "progress.h"
#include "sha256.h"
#include "tensor_set.h"

namespace pixelprep::letterbox {
namespace {

constexpr char kProgram[] = "pixelprep-letterbox";

struct ImageResult {
  bool ok = false;
  std::string error;
  io::ReadInfo read;
  Placement placement;
  std::unique_ptr<uint8_t[]> item;  // the samples as the tensor holds them
  size_t item_bytes = 0;
  std::string sha256;  // of the item's bytes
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

ImageResult LetterboxFile(const std::string& path, const Config& config,
                          bool preview) {
  const Options& options = config.options;
  ImageResult result;
  try {
    io::Bgr8Image image;
    if (!io::ReadImage(path, config.read, &image, &result.read,
                       &result.error)) {
      return result;
    }
    result.placement = Place(image.width, image.height, options);
    const size_t samples = CanvasSamples(result.placement, options);
    result.item_bytes = samples * SampleBytes(options.dtype);
    // Not zeroed: the extraction writes every sample.
    result.item.reset(new uint8_t[result.item_bytes]);
    io::Bgr8Image canvas;
    if (!LetterboxTensor(View(image), options, result.placement, &canvas,
                         result.item.get(), &result.error)) {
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
    Sha256 sha;
    sha.Update(result.item.get(), result.item_bytes);
    result.sha256 = sha.Hex();
    result.ok = true;
  } catch (const std::bad_alloc&) {
    result.error = path + ": out of memory";
  } catch (const std::exception& e) {
    result.error = path + ": " + e.what();
  }
  return result;
}

void PrintPlacement(const std::string& file, const Placement& p) {
  std::printf("%s: %dx%d -> %dx%d", file.c_str(), p.width, p.height,
              p.resized_width, p.resized_height);
  if (p.crop_width != p.resized_width || p.crop_height != p.resized_height) {
    std::printf(", cut to %dx%d at (%d, %d),", p.crop_width, p.crop_height,
                p.crop_x, p.crop_y);
  }
  std::printf(" at offset (%d, %d) on a %dx%d canvas, scale %.6f", p.offset_x,
              p.offset_y, p.canvas_width, p.canvas_height, p.scale_x);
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

// The last part of a path, as the manifest names the files beside it.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// error without the "file: " it starts with, for the manifest.
std::string Reason(const std::string& file, const std::string& error) {
  const std::string prefix = file + ": ";
  return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size())
                                                      : error;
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
  std::snprintf(number, sizeof number, "-preview-%05lld.png",
                static_cast<long long>(index));
  return stem + number;
}

// Writes bytes to file and, unless written is null, describes them for the
// manifest.
bool WriteWhole(OutputFile* file, const std::vector<uint8_t>& bytes,
                WrittenFile* written, std::string* error) {
  if (!file->Open(error) || !file->Write(bytes.data(), bytes.size(), error)) {
    return false;
  }
  if (written == nullptr) return true;
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  *written = {BaseName(file->path()), static_cast<int64_t>(bytes.size()),
              sha.Hex()};
  return true;
}

// Puts one preview of a run of several in place by itself, so that a run
// holds one at a time, and names it in entry.
bool WritePreview(const std::string& path, const std::vector<uint8_t>& png,
                  ManifestEntry* entry, std::string* error) {
  OutputFile file(path);
  entry->preview.emplace();
  return WriteWhole(&file, png, &*entry->preview, error) &&
         CommitTogether({&file}, error);
}

// Ends the tensors, writes the preview of a single image (canvas_png) and
// the manifest, which describes the others, and puts the set in place with
// the manifest last.
bool CommitOutputs(TensorSet* tensors, const std::vector<uint8_t>* canvas_png,
                   const std::string& png_path, const std::string& json_path,
                   Manifest* manifest, std::string* error) {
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
    if (!WriteWhole(&preview, *canvas_png, &*manifest->preview, error)) {
      return false;
    }
    set.push_back(&preview);
  }
  const std::string json = ManifestJson(*manifest);
  OutputFile manifest_json(json_path);
  if (!WriteWhole(&manifest_json, std::vector<uint8_t>(json.begin(), json.end()),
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

}  // namespace

int Run(const Config& config) {
  RemoveTemporariesOnStop();
  const Options& options = config.options;
  std::vector<std::string> inputs = config.inputs;
  std::vector<std::string> files;
  std::vector<PassedOver> passed_over;
  std::string error;
  if ((!config.files_from.empty() &&
       !ReadPathList(config.files_from, &inputs, &error)) ||
      !ExpandInputs(inputs, config.listing, &files, &passed_over, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  for (const PassedOver& entry : passed_over) {
    std::fprintf(stderr, "%s: skipped %s: %s\n", kProgram, entry.path.c_str(),
                 entry.reason.c_str());
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no PNG or JPEG files in the given folders\n",
                 kProgram);
    return 1;
  }
  const int count = static_cast<int>(files.size());
  const bool single = count == 1;
  if (options.minimal && !single) {
    std::fprintf(stderr,
                 "%s: --minimal gives each image its own canvas size, so it "
                 "takes one image (got %d)\n",
                 kProgram, count);
    return 2;
  }
  const std::string stem = OutputStem(config.output);
  const std::string png_path = stem + ".png";
  const std::string json_path = stem + ".json";
  std::vector<std::string> outputs = {png_path, json_path};
  const bool previews = config.preview && !single;
  for (int i = 0; previews && i < count; ++i) {
    outputs.push_back(PreviewPath(stem, i));
  }
  if (config.shard_size > 0) {
    const int64_t shards = (count + config.shard_size - 1) / config.shard_size;
    // The set's files are named together at the commit and held open until
    // then, two descriptors each.
    if (shards + 2 > kMaxNamedTemporaries || !OpenFilesAllow(2 * shards + 64)) {
      std::fprintf(stderr,
                   "%s: %d images in shards of %lld make %lld shards, more than "
                   "a run can hold open (%d, and the open-file limit); choose a "
                   "larger --shard-size\n",
                   kProgram, count, static_cast<long long>(config.shard_size),
                   static_cast<long long>(shards), kMaxNamedTemporaries - 2);
      return 2;
    }
    for (int64_t k = 0; k < shards; ++k) outputs.push_back(ShardPath(stem, k));
  } else {
    outputs.push_back(stem + ".npy");
  }
  std::string clash_output;
  std::string clash_input;
  std::vector<std::string> read = files;  // the list too: no output replaces it
  if (!config.files_from.empty() && config.files_from != "-") {
    read.push_back(config.files_from);
  }
  if (FindOutputThatIsAnInput(outputs, read, &clash_output, &clash_input)) {
    std::fprintf(stderr,
                 "%s: the output %s is the input %s; nothing done (choose "
                 "another --output)\n",
                 kProgram, clash_output.c_str(), clash_input.c_str());
    return 2;
  }
  const int channels = TensorChannels(options);
  // Every image of a run but a --minimal one has the canvas of the options.
  const auto item_shape = [&](const Placement& p) {
    const int width = options.minimal ? p.canvas_width : options.width;
    const int height = options.minimal ? p.canvas_height : options.height;
    return options.interleaved
               ? std::vector<int64_t>{height, width, channels}
               : std::vector<int64_t>{channels, height, width};
  };
  // Made with the first image, whose canvas a --minimal run takes.
  std::unique_ptr<TensorSet> tensors;
  Manifest manifest;
  manifest.layout = options.interleaved ? "NHWC" : "NCHW";
  manifest.options = options;
  manifest.shard_size = config.shard_size;
  std::vector<uint8_t> canvas_png;  // for a single image

  const int jobs = std::min(config.jobs, count);
  Progress progress(count, !config.quiet);
  bool write_failed = false;
  const auto start = std::chrono::steady_clock::now();
  RunOrdered<ImageResult>(
      count, jobs, 2 * jobs,
      [&](int i) { return LetterboxFile(files[i], config, single || previews); },
      [&](int i, ImageResult&& result) {
        ManifestEntry entry;
        entry.file = files[i];
        entry.placement = result.placement;
        entry.sha256 = result.sha256;
        if (result.ok && !tensors) {
          tensors = std::make_unique<TensorSet>(
              stem, config.shard_size,
              item_shape(result.placement),
              options.dtype);
        }
        if (!result.ok) {
          manifest.skipped.push_back({files[i], Reason(files[i], result.error)});
          progress.Clear();
          std::fprintf(stderr, "%s: %s%s\n", kProgram, single ? "" : "skipped ",
                       result.error.c_str());
        } else if (!tensors->Append(result.item.get(), &entry.shard,
                                    &entry.index, &error)) {
          write_failed = true;
        } else if (previews &&
                   !WritePreview(PreviewPath(stem, manifest.images.size()),
                                 result.png, &entry, &error)) {
          write_failed = true;
        } else {
          if (result.read.damaged) {
            progress.Clear();
            std::fprintf(stderr, "%s: kept damaged %s: %s\n", kProgram,
                         files[i].c_str(), result.read.damage.c_str());
          }
          if (single) canvas_png = std::move(result.png);
          entry.read = result.read;
          manifest.images.push_back(std::move(entry));
        }
        progress.Update(i + 1);
        return !write_failed;  // a full disk stops the run
      });
  progress.Finish();
  const double seconds = std::chrono::duration<double>(
                             std::chrono::steady_clock::now() - start)
                             .count();

  if (write_failed) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  const int skipped = static_cast<int>(manifest.skipped.size());
  if (manifest.images.empty()) {
    if (!single) {
      std::fprintf(stderr, "%s: none of %d images could be read; nothing written\n",
                   kProgram, count);
    }
    return 1;
  }
  const Placement& first = manifest.images[0].placement;
  manifest.shape = {tensors->count()};
  for (const int64_t extent : item_shape(first)) {
    manifest.shape.push_back(extent);
  }
  // From here a stop waits for the run to end: the set is being put in
  // place, or is in place.
  const SignalsHeld held;
  if (!CommitOutputs(tensors.get(), single ? &canvas_png : nullptr, png_path,
                     json_path, &manifest, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  if (config.quiet) return skipped > 0 ? 1 : 0;
  if (single) PrintPlacement(files[0], first);
  std::string written = json_path;
  if (single) written += ", " + png_path;
  if (previews) {
    written += ", " + std::to_string(manifest.images.size()) + " previews " +
               PreviewPath(stem, 0) + " ...";
  }
  const std::string tensor_names =
      tensors->sharded()
          ? std::to_string(manifest.shards.size()) + " shards " +
                ShardPath(stem, 0) + " ..."
          : stem + ".npy";
  std::printf("wrote %s (%s %s, %s), %s\n", tensor_names.c_str(),
              ShapeText(manifest.shape).c_str(), DtypeName(options.dtype),
              manifest.layout.c_str(), written.c_str());
  if (!single) {
    std::printf("letterboxed %d of %d images in %.2f s (%.1f images/s, %d %s)\n",
                count - skipped, count, seconds, count / seconds, jobs,
                jobs == 1 ? "thread" : "threads");
  }
  if (skipped > 0) {
    std::fprintf(stderr, "%s: skipped %d of %d images\n", kProgram, skipped,
                 count);
    return 1;
  }
  return 0;
}

}  // namespace pixelprep::letterbox
