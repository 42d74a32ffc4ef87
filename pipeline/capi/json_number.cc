// The manifests' number text, for the program and the Dask job alike:
// Python's own shortest float text and the JSON library's differ in the
// last digit for about one double in a thousand.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "pixelprep/pipeline.h"

extern "C" size_t PixelprepJsonNumber(double value, char* text, size_t size) {
  try {
    const std::string dumped = nlohmann::ordered_json(value).dump();
    if (text != nullptr && size > 0) {
      const size_t length = std::min(dumped.size(), size - 1);
      std::memcpy(text, dumped.data(), length);
      text[length] = '\0';
    }
    return dumped.size();
  } catch (...) {  // no memory for a few bytes: nothing written
    if (text != nullptr && size > 0) text[0] = '\0';
    return 0;
  }
}

extern "C" double PixelprepShortestDecimal(float value) {
  char text[32];
  const auto [end, status] = std::to_chars(text, text + sizeof text - 1, value);
  if (status != std::errc()) return value;
  *end = '\0';
  return std::strtod(text, nullptr);
}
