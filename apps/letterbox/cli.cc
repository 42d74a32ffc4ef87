#include "cli.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "cpus.h"
#include "manifest.h"
#include "option_table.h"
#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {
namespace {

using Value = PixelprepOptionValue;

// Where the value of an option goes; text is the value as given.
using Store = void (*)(const Value& value, const char* text, Config* config);

// One store for each option of the table but --help and --version.
const std::map<std::string, Store>& Stores() {
  static const std::map<std::string, Store> stores = {
      {"size",
       [](const Value& v, const char*, Config* c) {
         c->options.width = static_cast<int>(v.whole[0]);
         c->options.height = static_cast<int>(v.whole[1]);
       }},
      {"preset",
       [](const Value& v, const char*, Config* c) {
         c->preset = Preset(v.whole[0]);
         ApplyPreset(c->preset, &c->options, &c->read);
       }},
      {"fit", [](const Value& v, const char*, Config* c) { c->options.fit = Fit(v.whole[0]); }},
      {"resize", [](const Value& v, const char*,
                    Config* c) { c->options.resize = static_cast<int>(v.whole[0]); }},
      {"align",
       [](const Value& v, const char*, Config* c) { c->options.align = Align(v.whole[0]); }},
      {"no-upscale", [](const Value&, const char*, Config* c) { c->options.no_upscale = true; }},
      {"filter", [](const Value& v, const char*,
                    Config* c) { c->options.filter = pixelprep::filters::Filter(v.whole[0]); }},
      {"minimal", [](const Value&, const char*, Config* c) { c->options.minimal = true; }},
      {"stride", [](const Value& v, const char*,
                    Config* c) { c->options.stride = static_cast<int>(v.whole[0]); }},
      {"pad",
       [](const Value& v, const char*, Config* c) {
         for (int i = 0; i < 3; ++i) c->options.pad_rgb[i] = static_cast<int>(v.whole[i]);
       }},
      {"mean",
       [](const Value& v, const char*, Config* c) {
         std::copy(v.real, v.real + 3, c->options.mean_rgb);
         c->options.subtract_mean = true;
       }},
      {"std", [](const Value& v, const char*,
                 Config* c) { std::copy(v.real, v.real + 3, c->options.std_rgb); }},
      {"normalize", [](const Value& v, const char*,
                       Config* c) { c->options.normalize = Normalize(v.whole[0]); }},
      {"gray", [](const Value&, const char*, Config* c) { c->options.gray = true; }},
      {"bgr", [](const Value&, const char*, Config* c) { c->options.bgr = true; }},
      {"interleaved", [](const Value&, const char*, Config* c) { c->options.interleaved = true; }},
      {"dtype",
       [](const Value& v, const char*, Config* c) { c->options.dtype = Dtype(v.whole[0]); }},
      {"output", [](const Value&, const char* text, Config* c) { c->output = text; }},
      {"shard-size", [](const Value& v, const char*, Config* c) { c->shard_size = v.whole[0]; }},
      {"webdataset", [](const Value&, const char*, Config* c) { c->webdataset = true; }},
      {"digest",
       [](const Value& v, const char*, Config* c) { c->digest = digest::Algorithm(v.whole[0]); }},
      {"preview", [](const Value&, const char*, Config* c) { c->preview = true; }},
      {"jobs",
       [](const Value& v, const char*, Config* c) { c->jobs = static_cast<int>(v.whole[0]); }},
      {"ignore-orientation",
       [](const Value&, const char*, Config* c) { c->read.apply_orientation = false; }},
      {"alpha",
       [](const Value& v, const char*, Config* c) { c->read.alpha = io::Alpha(v.whole[0]); }},
      {"sixteen-bit", [](const Value& v, const char*,
                         Config* c) { c->read.sixteen_bit = io::SixteenBit(v.whole[0]); }},
      {"shrink-on-load", [](const Value&, const char*, Config* c) { c->shrink_on_load = true; }},
      {"allow-damaged", [](const Value&, const char*, Config* c) { c->read.allow_damaged = true; }},
      {"max-pixels", [](const Value& v, const char*,
                        Config* c) { c->read.max_pixels = c->options.max_pixels = v.whole[0]; }},
      {"recursive", [](const Value&, const char*, Config* c) { c->listing.recursive = true; }},
      {"hidden", [](const Value&, const char*, Config* c) { c->listing.hidden = true; }},
      {"files-from", [](const Value&, const char* text, Config* c) { c->files_from = text; }},
      {"quiet", [](const Value&, const char*, Config* c) { c->quiet = true; }},
  };
  return stores;
}

// The first option of the preset's fixed ones that was given beside it, or
// "".
std::string FixedOptionGiven(Preset preset, const std::set<std::string>& given) {
  const std::string fixes = std::string(PresetFixes(preset)) + ",";
  for (size_t start = 0, comma; (comma = fixes.find(',', start)) != std::string::npos;
       start = comma + 1) {
    const std::string name = fixes.substr(start, comma - start);
    if (given.count(name) != 0) return name;
  }
  return "";
}

// Options that only make sense together, or not at all.
bool CheckCombinations(const Config& config, const std::set<std::string>& given,
                       std::string* error) {
  const Options& o = config.options;
  const std::string fixed = FixedOptionGiven(config.preset, given);
  const std::string preset_refusal = PresetRefusal(config.preset, o);
  const std::string preset = std::string("--preset ") + PresetName(config.preset);
  if (!fixed.empty()) {
    *error = preset + " sets --" + fixed;
  } else if (!preset_refusal.empty()) {
    *error = preset + ": " + preset_refusal;
  } else if (o.resize != 0 && o.fit != Fit::kCrop) {
    *error = "--resize is for --fit crop";
  } else if (o.resize != 0 && (o.no_upscale || o.align != Align::kCenter)) {
    *error = "--resize sets the scale and centres the crop (no --no-upscale, no --align)";
  } else if (o.normalize == Normalize::kTorch && o.gray) {
    *error = "--normalize torch is of red, green, blue (no --gray)";
  } else if (given.count("stride") != 0 && !o.minimal) {
    *error = "--stride is for --minimal";
  } else if (o.minimal && o.fit != Fit::kLetterbox) {
    *error = "--minimal is for --fit letterbox";
  } else if (o.dtype == Dtype::kUint8 && o.gray) {
    *error = "--dtype uint8 gives the canvas bytes, which have no gray channel";
  } else if (o.dtype == Dtype::kUint8 && (given.count("mean") != 0 || given.count("std") != 0)) {
    *error = "--dtype uint8 gives the canvas bytes, without --mean or --std";
  } else {
    return true;
  }
  return false;
}

// An option read from the command line, to be stored.
struct Taken {
  Store store;
  Value value;
  const char* text;  // as given; null for a switch
};

// Reads the value text (null for a switch) of option into *taken. Returns
// false with the reason in error.
bool TakeOption(const PixelprepOption& option, const char* text, Taken* taken, std::string* error) {
  const auto store = Stores().find(option.name);
  if (store == Stores().end()) {
    *error = std::string("--") + option.name + " is not handled";
    return false;
  }
  // Room for the reason around the value it quotes.
  std::string reason((text != nullptr ? std::strlen(text) : 0) + 256, '\0');
  if (PixelprepParseOption(&option, text, &taken->value, reason.data(), reason.size()) != 0) {
    *error = reason.c_str();
    return false;
  }
  taken->store = store->second;
  taken->text = text;
  return true;
}

// Whether element ("--name" or "--name=value") is, or abbreviates, the
// long form of the option with this code.
bool NamesLongOption(const std::string& element, int code) {
  const std::string name = element.substr(2, element.find('=') - 2);
  const PixelprepOption* record = ProgramOptionTable().Find(code);
  return record != nullptr && std::string(record->name).compare(0, name.size(), name) == 0;
}

// The reason getopt_long refused an option (result '?' or ':'), with
// element the argument it last finished. optopt is 0 for an unknown or
// ambiguous long option, else the code of the option at fault, whose short
// form may sit inside a cluster like "-rx".
std::string Refusal(int result, const std::string& element) {
  const bool long_form =
      element.compare(0, 2, "--") == 0 &&
      (optopt == 0 || optopt >= OptionTable::kFirstLongOnly || NamesLongOption(element, optopt));
  const std::string name =
      long_form ? element.substr(0, element.find('=')) : std::string("-") + char(optopt);
  if (result == ':') return name + " needs a value";
  if (long_form && optopt != 0) return name + " takes no value (see --help)";
  return "unknown option " + name + " (see --help)";
}

}  // namespace

std::string VersionLines() {
  return "pixelprep-letterbox " + VersionText() + "\nlibpixelprep " + VersionText() + "\n";
}

std::string Usage() {
  return std::string(
             "usage: pixelprep-letterbox [options] IMAGE|FOLDER...\n"
             "\n"
             "Letterboxes PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC photos onto a\n"
             "canvas (aspect ratio kept, centred on a pad colour) and writes them\n"
             "as one tensor, or shards.\n"
             "\n") +
         OptionHelp() +
         "\n"
         "Each option may be given once. Folders stand for the files in them\n"
         "named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or\n"
         ".heif, sorted by path; every other entry is named on\n"
         "standard error with the reason. Files that cannot be read or are\n"
         "damaged are reported and skipped; the run then exits with status 1.\n";
}

Parsed ParseArguments(const std::vector<std::string>& arguments, Config* config,
                      std::string* error) {
  // getopt_long reorders the pointers of a mutable argv with a program name.
  std::vector<std::string> storage = {"pixelprep-letterbox"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  const OptionTable& table = ProgramOptionTable();
  config->jobs = host::AvailableCpus();
  std::set<std::string> given;
  // Stored after the whole line is read, the preset first: the options
  // given beside it keep their values.
  std::vector<Taken> taken;
  optind = 0;  // glibc: start afresh, as every call parses a new list
  opterr = 0;  // the reasons below replace getopt's own messages
  for (int code; (code = getopt_long(argc, argv.data(), table.short_options.c_str(),
                                     table.long_options.data(), nullptr)) != -1;) {
    if (code == '?' || code == ':') {
      *error = Refusal(code, argv[optind - 1]);
      return Parsed::kError;
    }
    const PixelprepOption& option = *table.Find(code);
    const std::string name = option.name;
    if (name == "help") return Parsed::kHelp;
    if (name == "version") return Parsed::kVersion;
    // A second value would silently replace the first; say so instead.
    if (!given.insert(name).second) {
      *error = "--" + name + " is given twice";
      return Parsed::kError;
    }
    Taken read;
    if (!TakeOption(option, optarg, &read, error)) return Parsed::kError;
    taken.insert(name == "preset" ? taken.begin() : taken.end(), read);
  }
  for (const Taken& read : taken) read.store(read.value, read.text, config);
  if (!CheckCombinations(*config, given, error)) return Parsed::kError;
  for (int i = optind; i < argc; ++i) config->inputs.push_back(argv[i]);
  for (int c = 0; c < 3; ++c) {
    config->read.pad_rgb[c] = static_cast<uint8_t>(config->options.pad_rgb[c]);
  }
  if (config->inputs.empty() && config->files_from.empty()) {
    *error = "no input images (see --help)";
    return Parsed::kError;
  }
  return Parsed::kRun;
}

}  // namespace pixelprep::letterbox
