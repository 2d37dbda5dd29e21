// PNG files of pictures: frames captured from the display and golden images
// of the tests. Pixels are 8-bit RGB triples, rows top to bottom.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

bool png_write(const std::string& path, const RgbImage& image);
bool png_read(const std::string& path, RgbImage& image);
// Expands an RGB565 buffer (pitch in pixels) to 8-bit RGB, replicating the
// high bits into the low ones so that white stays 255.
RgbImage rgb565_to_image(const uint16_t* pixels, int width, int height, int pitch);
