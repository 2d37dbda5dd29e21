// Fuzzes the texture picture reader (binary PPM, and BMP behind the same
// entry) on arbitrary bytes: no crash, no read outside the file, and a
// picture that holds together whenever the reader says yes.
// fuzz-libs: glimmer_platform_rm
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rm/image_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// What every picture the reader gives must satisfy.
void check_picture(const ImageFile& f) {
  const RmImage& im = f.image;
  check(im.width >= 1 && im.height >= 1 && im.width <= kImageFileMaxSide && im.height <= kImageFileMaxSide);
  check(im.pixels == f.pixels.data());
  const size_t pixels = size_t(im.width) * size_t(im.height);
  if (im.depth == 32) {
    check(im.rgb && im.bytes_per_line == 4 * im.width && f.pixels.size() == 4 * pixels);
    check(im.red_mask == 0xFF0000 && im.green_mask == 0xFF00 && im.blue_mask == 0xFF);
    check(im.alpha_mask == 0 || im.alpha_mask == 0xFF000000u);
    check(im.palette == nullptr && im.palette_count == 0);
  } else {
    check(im.depth == 8 && !im.rgb && im.bytes_per_line == im.width && f.pixels.size() == pixels);
    check(f.palette.size() == 256 && im.palette == f.palette.data());
    check(im.palette_count >= 0 && im.palette_count <= 256);
  }
  // Every pixel reads back through the access every texture goes through;
  // without an alpha mask the stored alpha byte is 0 and the read one 255.
  // Large pictures are sampled along a few rows.
  const int step_y = im.height > 64 ? im.height / 64 : 1;
  for (int y = 0; y < im.height; y += step_y)
    for (int x = 0; x < im.width; ++x) {
      const uint32_t argb = image_pixel_argb(im, x, y);
      if (im.depth == 32 && im.alpha_mask == 0) {
        check(f.pixels[(size_t(y) * size_t(im.width) + size_t(x)) * 4 + 3] == 0);
        check(argb >> 24 == 0xFF);
      }
      if (im.depth == 8) {
        const uint8_t index = f.pixels[size_t(y) * size_t(im.width) + size_t(x)];
        const RmPaletteEntry& e = f.palette[index];
        const uint32_t want =
            int(index) < im.palette_count ? 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue
                                          : 0xFF000000u;
        check(argb == want);
      }
    }
  check(image_pixel_argb(im, -1, 0) == 0 && image_pixel_argb(im, im.width, 0) == 0 &&
        image_pixel_argb(im, 0, im.height) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Most inputs are read as PPM files: the first byte picks the signature in
  // front of the rest, so the header and sample parsing get the fuzzer's time.
  std::vector<uint8_t> file;
  if (size > 0 && data[0] < 0xC0) {
    file = {'P', '6'};
    file.insert(file.end(), data + 1, data + size);
  } else if (size > 0) {
    file.assign(data + 1, data + size);
  }
  // An exact-size copy, so that a read past the end is caught.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(file.size() ? file.size() : 1));
  if (!file.empty()) std::memcpy(bytes, file.data(), file.size());

  // The destination held a picture before: a refusal leaves it empty, a
  // success replaces it entirely.
  ImageFile out;
  out.pixels.assign(12, 0xAB);
  out.image.width = 3;
  out.image.pixels = out.pixels.data();
  const bool ok = image_file_decode(bytes, file.size(), out);
  if (ok) {
    check_picture(out);
    // The same bytes give the same picture.
    ImageFile again;
    check(image_file_decode(bytes, file.size(), again));
    check(again.pixels == out.pixels && again.palette.size() == out.palette.size() &&
          (out.palette.empty() ||
           std::memcmp(again.palette.data(), out.palette.data(), out.palette.size() * sizeof(RmPaletteEntry)) == 0) &&
          again.image.width == out.image.width && again.image.height == out.image.height &&
          again.image.depth == out.image.depth && again.image.palette_count == out.image.palette_count);
  } else {
    check(out.pixels.empty() && out.palette.empty() && out.image.width == 0 && out.image.pixels == nullptr);
  }
  std::free(bytes);
  return 0;
}
