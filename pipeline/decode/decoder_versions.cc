/*
 * Builds a list of name and version pairs, one for each decoding library and codec, on the first
 * call and returns the same list afterwards. The helpers bring each library's own form of version,
 * a packed number or a line of text, to a short string.
 */
#include "decoder_versions.h"

#include <stdio.h>
// jpeglib.h wants stdio.h first.
#include <avif/avif.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <cstring>

namespace pixelprep::io {
namespace {

#define PIXELPREP_TEXT(x) #x
// The extra step expands x before # quotes it; PIXELPREP_TEXT alone would give the macro's name
// instead of its value.
#define PIXELPREP_EXPANDED_TEXT(x) PIXELPREP_TEXT(x)

// 0x010302 gives "1.3.2".
std::string Dotted(int packed) {  // libwebp's 0xMMmmpp
  return std::to_string((packed >> 16) & 0xFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

// 10639 gives "1.6.39": 10639 / 10000, then 106 % 100, then 10639 % 100.
std::string PngVersion() {  // libpng's MMmmrr in decimal
  const png_uint_32 v = png_access_version_number();
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

// The word after "Version " in libtiff's banner.
std::string TiffVersion() {
  const std::string banner = TIFFGetVersion();
  const size_t at = banner.find("Version ");
  if (at == std::string::npos) return banner.substr(0, banner.find('\n'));
  // 8 is the length of "Version ". If no space or newline follows, the count is huge and substr
  // stops at the banner's end.
  const size_t from = at + 8;
  return banner.substr(from, banner.find_first_of(" \n", from) - from);
}

// The AV1 decoder libavif picks, from its "name [dec]:version, ..." list.
std::pair<std::string, std::string> AvifCodec() {
  const char* name = avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE);
  if (name == nullptr) return {"AV1 decoder", "none"};
  char list[256] = {};
  avifCodecVersions(list);
  const std::string all = list;
  // The " [" keeps a name from matching a longer one that begins with it.
  const size_t at = all.find(std::string(name) + " [");
  const size_t colon = at == std::string::npos ? at : all.find(':', at);
  if (colon == std::string::npos) return {name, ""};
  // In "dav1d [dec]:1.2.1, aom..." this takes "1.2.1", from after the colon to the comma; the last
  // entry has no comma and runs to the end.
  return {name, all.substr(colon + 1, all.find(',', colon) - colon - 1)};
}

// The HEVC decoder libheif picks, from its "NAME ..., version V" description.
std::pair<std::string, std::string> HeifCodec() {
  // Comes before the query so that libheif's decoders are registered.
  heif_init(nullptr);
  const heif_decoder_descriptor* decoder = nullptr;
  if (heif_get_decoder_descriptors(heif_compression_HEVC, &decoder, 1) < 1) {
    return {"HEVC decoder", "none"};
  }
  const std::string text = heif_decoder_descriptor_get_name(decoder);
  const size_t version = text.rfind("version ");
  return {text.substr(0, text.find(' ')),
          version == std::string::npos ? text : text.substr(version + 8)};
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& DecoderVersions() {
  // A local static is initialised once even when threads call together, and the returned reference
  // stays valid.
  static const std::vector<std::pair<std::string, std::string>> versions = {
      {"libpng", PngVersion()},
      {"libjpeg-turbo", PIXELPREP_EXPANDED_TEXT(LIBJPEG_TURBO_VERSION)},
      {"libwebp", Dotted(WebPGetDecoderVersion())},
      {"libtiff", TiffVersion()},
      {"libavif", avifVersion()},
      AvifCodec(),
      {"libheif", heif_get_version()},
      HeifCodec(),
      {"libexif", PIXELPREP_LIBEXIF_VERSION},
  };
  return versions;
}

}  // namespace pixelprep::io
