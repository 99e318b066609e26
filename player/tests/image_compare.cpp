/*
 * Implements the tolerant comparison declared in the header. CompareImages walks both pictures
 * pixel by pixel into an ImageDifference, and Describe turns that into a message for a failing
 * test.
 */
#include "player/tests/image_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace scenetest {

std::string ImageDifference::Describe() const {
  // When sizes differ, CompareImages returns before counting anything, so the counts still hold
  // their defaults and are not printed.
  if (!SameSize) return "the pictures differ in size";
  char text[160];
  std::snprintf(text, sizeof text,
                "%ld pixels (%.3f%%) differ by more than %d, the largest difference is %d",
                DifferingPixels, DifferingShare * 100.0, kPixelTolerance, LargestDifference);
  return text;
}

ImageDifference CompareImages(const apescene::Image& expected, const apescene::Image& actual) {
  ImageDifference result;
  // Two empty pictures count as differing in size, so an empty render never matches and the share
  // below never divides by zero.
  result.SameSize = expected.Width == actual.Width && expected.Height == actual.Height &&
                    expected.Argb.size() == actual.Argb.size() && !expected.Argb.empty();
  if (!result.SameSize) return result;
  result.LargestDifference = 0;
  for (std::size_t i = 0; i < expected.Argb.size(); ++i) {
    int largest = 0;
    // Shifts 0, 8 and 16 take blue, green and red; the alpha byte is never compared.
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((expected.Argb[i] >> shift) & 0xFF);
      const int b = static_cast<int>((actual.Argb[i] >> shift) & 0xFF);
      largest = std::max(largest, std::abs(a - b));
    }
    result.LargestDifference = std::max(result.LargestDifference, largest);
    // A pixel counts once however many channels exceed the tolerance; a difference of 25 in one
    // channel counts, 24 does not.
    result.DifferingPixels += largest > kPixelTolerance;
  }
  result.DifferingShare =
      static_cast<double>(result.DifferingPixels) / static_cast<double>(expected.Argb.size());
  return result;
}

}  // namespace scenetest
