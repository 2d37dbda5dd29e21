// Golden-image checks: a picture compared with a PNG beside the test, with a
// small per-pixel tolerance. GLIMMER_UPDATE_GOLDEN=1 rewrites the golden file
// on purpose instead of comparing.
#pragma once
#include <string>

#include "platform/display/png_io.h"

namespace test_support {

struct GoldenResult {
  bool ok;
  std::string message;  // why it failed
};

// tolerance: largest allowed difference per channel; max_bad: how many pixels
// may exceed it.
GoldenResult golden_compare(const RgbImage& image, const std::string& golden_path, int tolerance = 8,
                            int max_bad = 0);
// Mean absolute difference per channel (0..255) of two images of equal size; -1 when sizes differ.
double image_mean_difference(const RgbImage& a, const RgbImage& b);

}  // namespace test_support
