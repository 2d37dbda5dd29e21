// The image gate of the rasteriser benchmarks: our picture against the
// peer's, pixel by pixel over the pixels either side drew, so that a picture
// shifted by a pixel, missing a band of rows or drawn with a broken depth
// test does not pass for the same picture. Standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A pixel counts as off when one of its channels (0..255) differs by more
// than this: a few levels of the 5- and 6-bit channels, wider than the
// rounding two correct rasterisers differ by.
constexpr int kGateOffThreshold = 40;
// The gate: the mean difference per channel over the drawn pixels, and the
// share of them that are off.
constexpr double kGateMeanLimit = 4.0;
constexpr double kGateOffShareLimit = 0.003;

struct ImageComparison {
  size_t drawn = 0;           // pixels either picture drew
  int max_difference = 0;     // largest channel difference, 0..255
  double mean_difference = 0; // per channel, over the drawn pixels
  size_t off = 0;             // drawn pixels off by more than kGateOffThreshold
  bool passed() const;
  std::string summary() const;  // "max 12, mean 0.41, off 3 of 92160 (0.00 %)"
};

// Two 16-bit pictures (red 11-15, green 5-10, blue 0-4) of `count` pixels.
// A pixel is drawn when either picture differs there from `background`;
// with background < 0 every pixel is drawn.
ImageComparison compare_images(const uint16_t* ours, const uint16_t* peer, size_t count, int background);
