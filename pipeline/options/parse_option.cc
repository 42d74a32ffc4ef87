// Reading an option's value, for the program and the Dask job alike: the
// same strtol and strtof, ranges and one-line reasons in both.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../capi/report.h"
#include "pixelprep/pipeline.h"

namespace {

// Strict reading of a decimal number: strtoll can stop early or clamp, so the stop position, errno
// and the inclusive range are all checked, and *value is written only on success. "12px" stops at
// the p and fails, while " 12" and "+12" pass, as strtoll skips leading space and takes a sign.
bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so an error left by an earlier call
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseReal(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  // An overflow such as 1e99 comes back infinite and fails here, as do the words inf and nan,
  // which strtof reads.
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// "a,b,c" into three values through parse_one.
template <typename T, typename ParseOne>
bool ParseTriple(const std::string& text, T* values, ParseOne parse_one) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == 2;
    // The first two parts must end at a comma and the third must not: "1,2" fails at i = 1 and
    // "1,2,3,4" at i = 2.
    if (last != (comma == std::string::npos)) return false;
    const std::string part = text.substr(start, last ? std::string::npos : comma - start);
    if (!parse_one(part, &values[i])) return false;
    start = comma + 1;
  }
  return true;
}

// "W" or "WxH", each from low to high.
bool ParseSize(const std::string& text, int64_t low, int64_t high, int64_t* sides) {
  // Without an x the first read takes the whole text and the second side copies the first. "640x"
  // leaves an empty second part, which ParseWhole refuses.
  const size_t x = text.find('x');
  if (!ParseWhole(text.substr(0, x), low, high, &sides[0])) return false;
  if (x == std::string::npos) {
    sides[1] = sides[0];
    return true;
  }
  return ParseWhole(text.substr(x + 1), low, high, &sides[1]);
}

// The position of text among the ','-separated words of choices, or -1.
int64_t ChoicePosition(const std::string& choices, const std::string& text) {
  for (size_t start = 0, position = 0;; ++position) {
    const size_t comma = choices.find(',', start);
    // At the last word comma is npos, and npos - start is still a count so large that substr stops
    // at the end. In "drop,pad" the word "pad" gives 1.
    if (choices.substr(start, comma - start) == text) return static_cast<int64_t>(position);
    if (comma == std::string::npos) return -1;
    start = comma + 1;
  }
}

// "a, b or c" of the words of choices.
std::string ChoiceList(const std::string& choices) {
  std::string list = choices;
  const size_t last = list.rfind(',');
  // The last comma is replaced first, while no space follows it: "a,b,c" becomes "a,b or c", then
  // "a, b or c". Searching on from comma + 2 steps over the pair just put in, so the loop ends.
  if (last != std::string::npos) list.replace(last, 1, " or ");
  for (size_t comma = list.find(','); comma != std::string::npos;
       comma = list.find(',', comma + 2)) {
    list.replace(comma, 1, ", ");
  }
  return list;
}

// Reads text by the option's kind; false when it breaks the rule.
bool Read(const PixelprepOption& option, const std::string& text, PixelprepOptionValue* value) {
  const auto byte = [&](const std::string& part, int64_t* v) {
    return ParseWhole(part, option.low, option.high, v);
  };
  switch (option.kind) {
    case PixelprepOptionWhole:
      return ParseWhole(text, option.low, option.high, &value->whole[0]);
    case PixelprepOptionSize:
      return ParseSize(text, option.low, option.high, value->whole);
    case PixelprepOptionChoice:
      value->whole[0] = ChoicePosition(option.choices, text);
      return value->whole[0] >= 0;
    case PixelprepOptionBytes:
      return ParseTriple(text, value->whole, byte);
    case PixelprepOptionReals:
      return ParseTriple(text, value->real, ParseReal);
    case PixelprepOptionPositives:
      return ParseTriple(text, value->real, ParseReal) && value->real[0] > 0 &&
             value->real[1] > 0 && value->real[2] > 0;
    case PixelprepOptionPath:
      return !text.empty();
    default:  // a switch has no value to read
      return true;
  }
}

// What the option's value must be, after "--name must be ".
std::string Rule(const PixelprepOption& option) {
  const std::string low = std::to_string(option.low);
  const std::string high = std::to_string(option.high);
  const std::string example = option.example != nullptr ? option.example : "";
  switch (option.kind) {
    case PixelprepOptionWhole:
      return "a whole number from " + low + " to " + high;
    case PixelprepOptionSize:
      return "W or WxH, whole numbers from " + low + " to " + high;
    case PixelprepOptionChoice:
      return ChoiceList(option.choices);
    case PixelprepOptionBytes:
      return "three numbers " + low + "-" + high + " like " + example;
    case PixelprepOptionReals:
      return "three numbers like " + example;
    // For PixelprepOptionPositives: a path has its own message in PixelprepParseOption, and a
    // switch does not fail in Read.
    default:
      return "three positive numbers like " + example;
  }
}

}  // namespace

// Returns 0 with *value filled, or 1 with a reason passed to Report. The record is zeroed before
// reading, but after a refusal it may hold the parts read before the bad one: "1,2,x" for three
// reals leaves 1 and 2.
extern "C" int PixelprepParseOption(const PixelprepOption* option, const char* text,
                                    PixelprepOptionValue* value, char* error, size_t error_size) {
  if (option == nullptr || value == nullptr) {
    pixelprep::capi::Report("no option or no value record", error, error_size);
    return 1;
  }
  *value = PixelprepOptionValue{};
  const std::string given = text != nullptr ? text : "";
  if (Read(*option, given, value)) return 0;
  const std::string name = std::string("--") + option->name;
  pixelprep::capi::Report(option->kind == PixelprepOptionPath
                              ? name + " needs a path"
                              : name + " must be " + Rule(*option) + ", got '" + given + "'",
                          error, error_size);
  return 1;
}
