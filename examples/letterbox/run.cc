/*
 * Carries out a whole run: it lists the input files, letterboxes them on worker threads, stacks
 * the results in one .npy file and puts that in place together with the manifest and, for a single
 * image, a PNG preview. LetterboxFile runs on the workers and reports failure inside its
 * ImageResult. The second callback given to RunOrdered owns the tensor, the manifest and the
 * progress bar without locks, so it needs the results one at a time and in input order. Nothing is
 * committed until all images have been through it.
 */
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
#include "interruption.h"
#include "letterbox.h"
#include "manifest.h"
#include "npy_writer.h"
#include "ordered_pool.h"
#include "output_file.h"
#include "output_guard.h"
#include "progress.h"
#include "sha256.h"

namespace pixelprep::letterbox {
namespace {

constexpr char kProgram[] = "pixelprep-letterbox";

// What a worker hands over for one file. When ok is false, error says why and the other fields may
// be only partly filled.
struct ImageResult {
  bool ok = false;
  std::string error;
  io::ReadInfo read;
  Placement placement;
  std::unique_ptr<float[]> tensor;  // not zeroed: the extraction writes all
  std::string sha256;  // of the tensor's bytes
  io::Bgr8Image canvas;
};

// Failures, exceptions included, end up in the result, so one bad file costs only itself and
// nothing is thrown out of the worker.
ImageResult LetterboxFile(const std::string& path, const Config& config) {
  const Options& options = config.options;
  ImageResult result;
  try {
    io::Bgr8Image image;
    if (!io::ReadImage(path, config.read, &image, &result.read,
                       &result.error)) {
      return result;
    }
    const size_t floats = TensorFloats(options);
    result.tensor.reset(new float[floats]);
    if (!Letterbox(image, options, &result.canvas, result.tensor.get(),
                   &result.placement, &result.error)) {
      // Letterbox gives a bare reason, so the path goes in front here; Reason takes it off again
      // for the manifest.
      result.error = path + ": " + result.error;
      return result;
    }
    // Per item, here on the workers: one digest of the whole file would be
    // a serial pass that slowed large runs by half or more.
    Sha256 sha;
    // Covers the floats alone, without the .npy header: a 640 x 640 colour image is 1,228,800
    // floats, or 4,915,200 bytes.
    sha.Update(result.tensor.get(), floats * sizeof(float));
    result.sha256 = sha.Hex();
    result.ok = true;
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler has to come first to be reached.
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
  // For a 600x400 photo on a 640 canvas the scale is 1.066667 and the offset (0, 106), so canvas
  // row 320 maps back to (320 - 106) / 1.066667, about row 200.6.
  std::printf("  canvas box -> original: x = (x - %d) / %.6f, y = (y - %d) / %.6f\n",
              p.offset_x, p.scale, p.offset_y, p.scale);
}

// {8, 3, 640, 640} becomes 8x3x640x640.
std::string ShapeText(const std::vector<int64_t>& shape) {
  std::string text;
  for (size_t i = 0; i < shape.size(); ++i) {
    text += (i > 0 ? "x" : "") + std::to_string(shape[i]);
  }
  return text;
}

// The last part of a path, as the manifest names the files beside it.
std::string BaseName(const std::string& path) {
  // out/run.npy gives run.npy; a path without a slash is returned as it is.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// error without the "file: " it starts with, for the manifest.
std::string Reason(const std::string& file, const std::string& error) {
  const std::string prefix = file + ": ";
  // An error without the prefix, even one shorter than it, is kept whole.
  return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size())
                                                      : error;
}

// Writes bytes to file and, unless written is null, describes them for the
// manifest.
bool WriteWhole(OutputFile* file, const std::vector<uint8_t>& bytes,
                WrittenFile* written, std::string* error) {
  if (!file->Open(error) || !file->Write(bytes.data(), bytes.size(), error)) {
    return false;
  }
  // The manifest itself is written with null, since it cannot hold its own digest.
  if (written == nullptr) return true;
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  *written = {BaseName(file->path()), static_cast<int64_t>(bytes.size()),
              sha.Hex()};
  return true;
}

// Ends the tensor, writes the preview of a single image (canvas_png) and
// the manifest, which describes the others, and puts the set in place with
// the manifest last.
bool CommitOutputs(NpyWriter* tensor, const std::vector<uint8_t>* canvas_png,
                   const std::string& png_path, const std::string& json_path,
                   Manifest* manifest, std::string* error) {
  // Finish comes first because the tensor's size is known only after it.
  if (!tensor->Finish(error)) return false;
  manifest->tensor = BaseName(tensor->file().path());
  manifest->tensor_bytes = tensor->bytes();
  manifest->tensor_data_offset = tensor->data_offset();
  std::vector<OutputFile*> set = {&tensor->file()};
  // Declared outside the if because set keeps a bare pointer to it, which must stay valid until
  // CommitTogether returns. Without a preview it is neither opened nor added.
  OutputFile preview(png_path);
  if (canvas_png != nullptr) {
    manifest->preview.emplace();
    if (!WriteWhole(&preview, *canvas_png, &*manifest->preview, error)) {
      return false;
    }
    set.push_back(&preview);
  }
  // The text is made only now, when the preview's size and digest have been filled in.
  const std::string json = ManifestJson(*manifest);
  OutputFile manifest_json(json_path);
  if (!WriteWhole(&manifest_json, std::vector<uint8_t>(json.begin(), json.end()),
                  nullptr, error)) {
    return false;
  }
  set.push_back(&manifest_json);
  return CommitTogether(set, error);
}

}  // namespace

// Returns the process's exit status: 0 when every image was letterboxed, 2 when an output would
// replace an input, and 1 for other failures, including a run that wrote its files but skipped
// some images.
int Run(const Config& config) {
  RemoveTemporariesOnStop();
  const Options& options = config.options;
  std::vector<std::string> inputs = config.inputs;
  std::vector<std::string> files;
  std::vector<PassedOver> passed_over;
  std::string error;
  // The list file is read first, so that its paths are in inputs when ExpandInputs runs.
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
  const std::string npy_path = config.output + ".npy";
  const std::string png_path = config.output + ".png";
  const std::string json_path = config.output + ".json";
  std::string clash_output;
  std::string clash_input;
  // Checked before anything is opened for writing: with --output photo and the input photo.png,
  // the preview would replace the photo. All three names are tested, even when a run of several
  // images writes no PNG.
  if (FindOutputThatIsAnInput({npy_path, png_path, json_path}, files,
                              &clash_output, &clash_input)) {
    std::fprintf(stderr,
                 "%s: the output %s is the input %s; nothing done (choose "
                 "another --output)\n",
                 kProgram, clash_output.c_str(), clash_input.c_str());
    return 2;
  }
  const int count = static_cast<int>(files.size());
  // Goes by the files found, not the arguments, so a folder holding one photo also gets a preview.
  const bool single = count == 1;
  const int channels = TensorChannels(options);
  const std::vector<int64_t> item_shape =
      options.interleaved
          ? std::vector<int64_t>{options.size, options.size, channels}
          : std::vector<int64_t>{channels, options.size, options.size};

  // Opened before any image is read, so that an output that cannot be created fails at once and
  // not after the work is done.
  NpyWriter tensor(npy_path, item_shape);
  if (!tensor.Open(&error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  Manifest manifest;
  manifest.layout = options.interleaved ? "NHWC" : "NCHW";
  manifest.options = options;
  std::vector<uint8_t> canvas_png;  // for a single image

  const int jobs = std::min(config.jobs, count);
  Progress progress(count);
  bool write_failed = false;
  const auto start = std::chrono::steady_clock::now();
  // Both callbacks capture locals by reference. The one on the workers only reads files and
  // config, which stay unchanged during the run.
  RunOrdered<ImageResult>(
      count, jobs, 2 * jobs,
      [&](int i) { return LetterboxFile(files[i], config); },
      [&](int i, ImageResult&& result) {
        if (!result.ok) {
          // A skipped file does not stop the run; it adds no item to the tensor, so later images
          // move up one place.
          manifest.skipped.push_back({files[i], Reason(files[i], result.error)});
          progress.Clear();
          std::fprintf(stderr, "%s: %s%s\n", kProgram, single ? "" : "skipped ",
                       result.error.c_str());
        } else if (!tensor.Append(result.tensor.get(), &error)) {
          // The reason stays in error and is printed once the pool has ended.
          write_failed = true;
        } else if (single && !io::EncodePng(result.canvas, &canvas_png, &error)) {
          error = png_path + ": " + error;
          write_failed = true;
        } else {
          if (result.read.damaged) {
            progress.Clear();
            std::fprintf(stderr, "%s: kept damaged %s: %s\n", kProgram,
                         files[i].c_str(), result.read.damage.c_str());
          }
          // Added only after Append succeeded, so images[k] describes item k of the tensor.
          manifest.images.push_back(
              {files[i], result.placement, result.sha256, result.read});
        }
        // Counts skipped files too, so the bar reaches its end whatever fails.
        progress.Update(i + 1);
        return !write_failed;  // a full disk stops the run
      });
  progress.Finish();
  const double seconds = std::chrono::duration<double>(
                             std::chrono::steady_clock::now() - start)
                             .count();

  // Returns before CommitOutputs, so no output is renamed into place.
  if (write_failed) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  const int skipped = static_cast<int>(manifest.skipped.size());
  if (manifest.images.empty()) {
    // A single image's error was already printed by the callback.
    if (!single) {
      std::fprintf(stderr, "%s: none of %d images could be read; nothing written\n",
                   kProgram, count);
    }
    return 1;
  }
  // The first dimension is the number of items appended, not of files: ten files with two skipped
  // give 8 in front of the item shape.
  manifest.shape = {tensor.count()};
  manifest.shape.insert(manifest.shape.end(), item_shape.begin(),
                        item_shape.end());
  // From here a stop waits for the run to end: the set is being put in
  // place, or is in place.
  const SignalsHeld held;
  if (!CommitOutputs(&tensor, single ? &canvas_png : nullptr, png_path,
                     json_path, &manifest, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  if (single) PrintPlacement(files[0], manifest.images[0].placement, options.size);
  std::string written = json_path;
  if (single) written += ", " + png_path;
  std::printf("wrote %s (%s float32, %s), %s\n", npy_path.c_str(),
              ShapeText(manifest.shape).c_str(), manifest.layout.c_str(),
              written.c_str());
  if (!single) {
    // The time covers reading, letterboxing and appending but not the commit, and the rate counts
    // skipped files as well.
    std::printf("letterboxed %d of %d images in %.2f s (%.1f images/s, %d %s)\n",
                count - skipped, count, seconds, count / seconds, jobs,
                jobs == 1 ? "thread" : "threads");
  }
  // The outputs are in place by now; the status of 1 lets a calling script notice that some images
  // are absent.
  if (skipped > 0) {
    std::fprintf(stderr, "%s: skipped %d of %d images\n", kProgram, skipped,
                 count);
    return 1;
  }
  return 0;
}

}  // namespace pixelprep::letterbox
