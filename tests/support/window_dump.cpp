// Reading the xwd window dumps of the end-to-end tests.
#include "support/window_dump.h"

#include "support/test_support.h"

namespace test_support {

namespace {

// Turns a dump into packed 8-bit RGB. The header words are read as big-endian and checked against
// limits and the file's length; then each pixel is assembled from its bytes in the order the
// header names and split by the header's colour masks. The picture is written only after the
// checks, so a refused file leaves it untouched.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

// Counts the zero bits below the mask: 0xFF00 gives 8. Testing the mask itself keeps a zero mask
// from looping for ever.
int shift_of(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

bool read_xwd(const std::string& path, RgbImage& out) {
  const std::string b = read_file(path);
  if (b.size() < 100) return false;
  const uint32_t header = be32(b, 0), format = be32(b, 8), width = be32(b, 16), height = be32(b, 20);
  const uint32_t byte_order = be32(b, 28), bits = be32(b, 44), line = be32(b, 48);
  const uint32_t red = be32(b, 56), green = be32(b, 60), blue = be32(b, 64), colours = be32(b, 76);
  if (format != 2 || (bits != 32 && bits != 24) || width == 0 || height == 0 || width > 4096 || height > 4096)
    return false;
  // Pixels follow the header and 12 bytes for each colour: a header of 100 with 256 colours puts
  // them at 3172.
  const size_t data = size_t(header) + size_t(colours) * 12;
  if (b.size() < data + size_t(line) * height) return false;
  out.width = int(width);
  out.height = int(height);
  out.rgb.assign(size_t(width) * height * 3, 0);
  const int bytes = int(bits / 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = data + size_t(y) * line + size_t(x) * bytes;
      uint32_t p = 0;
      for (int k = 0; k < bytes; ++k) {
        const uint32_t byte = uint8_t(b[at + k]);
        p |= byte_order == 0 ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
      }
      uint8_t* rgb = &out.rgb[(size_t(y) * width + x) * 3];
      rgb[0] = uint8_t((p & red) >> shift_of(red));
      rgb[1] = uint8_t((p & green) >> shift_of(green));
      rgb[2] = uint8_t((p & blue) >> shift_of(blue));
    }
  }
  return true;
}

}  // namespace test_support
