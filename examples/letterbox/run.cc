#include "run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "image_io.h"
#include "inputs.h"
#include "letterbox.h"
#include "manifest.h"
#include "npy_writer.h"
#include "ordered_pool.h"
#include "output_file.h"
#include "progress.h"

namespace pixelprep::letterbox {
namespace {

constexpr char kProgram[] = "pixelprep-letterbox";

struct ImageResult {
  bool ok = false;
  std::string error;
  io::ReadInfo read;
  Placement placement;
  std::unique_ptr<float[]> tensor;  // not zeroed: the extraction writes all
  io::Bgr8Image canvas;
};

ImageResult LetterboxFile(const std::string& path, const Config& config) {
  const Options& options = config.options;
  ImageResult result;
  try {
    io::Bgr8Image image;
    if (!io::ReadImage(path, config.read, &image, &result.read, &result.error)) {
      return result;
    }
    result.tensor.reset(new float[TensorFloats(options)]);
    if (!Letterbox(image, options, &result.canvas, result.tensor.get(),
                   &result.placement, &result.error)) {
      result.error = path + ": " + result.error;
      return result;
    }
    result.ok = true;
  } catch (const std::bad_alloc&) {
    result.error = path + ": out of memory";
  } catch (const std::exception& e) {
    result.error = path + ": " + e.what();
  }
  return result;
}

void PrintPlacement(const std::string& file, const Placement& p, int size) {
  std::printf(
      "%s: %dx%d -> %dx%d at offset (%d, %d) on a %dx%d canvas, scale %.6f\n",
      file.c_str(), p.width, p.height, p.resized_width, p.resized_height,
      p.offset_x, p.offset_y, size, size, p.scale);
  std::printf("  canvas box -> original: x = (x - %d) / %.6f, y = (y - %d) / %.6f\n",
              p.offset_x, p.scale, p.offset_y, p.scale);
}

std::string ShapeText(const std::vector<int64_t>& shape) {
  std::string text;
  for (size_t i = 0; i < shape.size(); ++i) {
    text += (i > 0 ? "x" : "") + std::to_string(shape[i]);
  }
  return text;
}

// The last part of a path, as the manifest names the tensor beside it.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int Run(const Config& config) {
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
  const int channels = TensorChannels(options);
  const std::vector<int64_t> item_shape =
      options.interleaved
          ? std::vector<int64_t>{options.size, options.size, channels}
          : std::vector<int64_t>{channels, options.size, options.size};

  NpyWriter tensor(config.output + ".npy", item_shape);
  if (!tensor.Open(&error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  OutputFile canvas_png(config.output + ".png");
  Manifest manifest;
  manifest.tensor_file = BaseName(tensor.file().path());
  manifest.layout = options.interleaved ? "NHWC" : "NCHW";
  manifest.options = options;

  const int jobs = std::min(config.jobs, count);
  Progress progress(count);
  bool write_failed = false;
  const auto start = std::chrono::steady_clock::now();
  RunOrdered<ImageResult>(
      count, jobs, 2 * jobs,
      [&](int i) { return LetterboxFile(files[i], config); },
      [&](int i, ImageResult&& result) {
        if (write_failed) return;
        if (!result.ok) {
          manifest.skipped.push_back(files[i]);
          progress.Clear();
          std::fprintf(stderr, "%s: %s%s\n", kProgram, single ? "" : "skipped ",
                       result.error.c_str());
        } else if (tensor.Append(result.tensor.get(), &error) &&
                   (!single || io::WritePng(canvas_png.temp_path(),
                                            result.canvas, &error))) {
          if (result.read.damaged) {
            progress.Clear();
            std::fprintf(stderr, "%s: kept damaged %s: %s\n", kProgram,
                         files[i].c_str(), result.read.damage.c_str());
          }
          manifest.images.push_back({files[i], result.placement, result.read});
        } else {
          write_failed = true;
        }
        progress.Update(i + 1);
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
  manifest.shape = {tensor.count()};
  manifest.shape.insert(manifest.shape.end(), item_shape.begin(),
                        item_shape.end());
  OutputFile manifest_json(config.output + ".json");
  if (!tensor.Finish(&error) ||
      !WriteText(manifest_json, ManifestJson(manifest), &error) ||
      !tensor.file().Commit(&error) || !manifest_json.Commit(&error) ||
      (single && !canvas_png.Commit(&error))) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }

  if (single) PrintPlacement(files[0], manifest.images[0].placement, options.size);
  std::string written = manifest_json.path();
  if (single) written += ", " + canvas_png.path();
  std::printf("wrote %s (%s float32, %s), %s\n", tensor.file().path().c_str(),
              ShapeText(manifest.shape).c_str(), manifest.layout.c_str(),
              written.c_str());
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
