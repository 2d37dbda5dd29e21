// Golden-image checks for the tests.
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>

namespace test_support {

// Measures how far two RGB pictures lie apart, as one mean over the channel bytes or pixel by
// pixel against a stored PNG. The mean is -1 for unequal or empty pictures, so check its sign
// before reading a small value as alike. The PNG check either rewrites the reference and stops, or
// loads it and requires equal sizes before comparing bytes.
double image_mean_difference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double(a.rgb.size());
}

GoldenResult golden_compare(const RgbImage& image, const std::string& golden_path, int tolerance, int max_bad) {
  const char* update = std::getenv("GLIMMER_UPDATE_GOLDEN");
  // Only the first character counts: "10" rewrites too, while "0" or an unset variable compares.
  if (update && *update == '1') {
    std::filesystem::create_directories(std::filesystem::path(golden_path).parent_path());
    if (!png_write(golden_path, image)) return {false, "cannot write " + golden_path};
    return {true, ""};
  }
  RgbImage want;
  if (!png_read(golden_path, want)) return {false, "no golden image " + golden_path + " (GLIMMER_UPDATE_GOLDEN=1 writes it)"};
  if (want.width != image.width || want.height != image.height)
    return {false, "size " + std::to_string(image.width) + "x" + std::to_string(image.height) + " differs from golden " +
                       std::to_string(want.width) + "x" + std::to_string(want.height)};
  int bad = 0, worst = 0;
  // A pixel counts once, by its worst channel: differences of 3, 9 and 1 give d = 9, one bad pixel
  // at tolerance 8.
  for (size_t i = 0; i < want.rgb.size(); i += 3) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(want.rgb[i + c]) - int(image.rgb[i + c])));
    worst = std::max(worst, d);
    if (d > tolerance) ++bad;
  }
  if (bad > max_bad) {
    const std::string failed = golden_path + ".failed.png";
    png_write(failed, image);
    return {false, std::to_string(bad) + " pixels differ by more than " + std::to_string(tolerance) +
                       " (worst " + std::to_string(worst) + "); the picture is in " + failed};
  }
  return {true, ""};
}

}  // namespace test_support
