// The image gate of the rasteriser benchmarks. Standard library only.
#include "image_gate.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The 8-bit channels of a 16-bit pixel, high bits repeated into the low ones.
void channels(uint16_t p, int out[3]) {
  const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  out[0] = r << 3 | r >> 2;
  out[1] = g << 2 | g >> 4;
  out[2] = b << 3 | b >> 2;
}

}  // namespace

bool ImageComparison::passed() const {
  if (drawn == 0) return false;  // nothing drawn compares nothing
  return mean_difference <= kGateMeanLimit && double(off) <= kGateOffShareLimit * double(drawn);
}

std::string ImageComparison::summary() const {
  char b[128];
  std::snprintf(b, sizeof b, "max %d, mean %.2f, off %zu of %zu (%.2f %%)", max_difference, mean_difference, off,
                drawn, drawn ? 100.0 * double(off) / double(drawn) : 0.0);
  return b;
}

ImageComparison compare_images(const uint16_t* ours, const uint16_t* peer, size_t count, int background) {
  ImageComparison c;
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    if (background >= 0 && ours[i] == uint16_t(background) && peer[i] == uint16_t(background)) continue;
    ++c.drawn;
    int a[3], b[3];
    channels(ours[i], a);
    channels(peer[i], b);
    int worst = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(a[k] - b[k]);
      sum += d;
      worst = d > worst ? d : worst;
    }
    if (worst > c.max_difference) c.max_difference = worst;
    if (worst > kGateOffThreshold) ++c.off;
  }
  c.mean_difference = c.drawn ? sum / (3.0 * double(c.drawn)) : 0;
  return c;
}
