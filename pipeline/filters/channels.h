// The channel counts the filters' rows are compiled for.
#ifndef PIXELPREP_PIPELINE_FILTERS_CHANNELS_H_
#define PIXELPREP_PIPELINE_FILTERS_CHANNELS_H_

#include <type_traits>

namespace pixelprep::filters {

// Calls body(std::integral_constant<int, C>()) for channels C of 1 to 4 and
// returns true; false, calling nothing, for any other count.
template <typename Body>
bool WithFewChannels(int channels, Body&& body) {
  switch (channels) {
    case 1:
      return body(std::integral_constant<int, 1>()), true;
    case 2:
      return body(std::integral_constant<int, 2>()), true;
    case 3:
      return body(std::integral_constant<int, 3>()), true;
    case 4:
      return body(std::integral_constant<int, 4>()), true;
  }
  return false;
}

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_CHANNELS_H_
