// PNG reading and writing with libpng.
#include "platform/display/png_io.h"

#include <png.h>

#include <cstdio>

// Moves RGB pictures between memory and PNG files row by row, and expands the display's 16-bit
// pixels to the same RGB form. Both PNG functions report failure as false, after releasing the
// libpng structures and closing the file.
bool png_write(const std::string& path, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() < size_t(image.width) * image.height * 3) return false;
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error jumps back to this setjmp, which then returns nonzero and enters the cleanup
  // below. The null tests come first because png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&image.rgb[size_t(y) * image.width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a failure there counts as a failed
  // write.
  return std::fclose(fp) == 0;
}

bool png_read(const std::string& path, RgbImage& image) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  // These four conversions bring palette, grey, 16-bit and alpha pictures to three bytes per
  // pixel, the row size used below. They must be set before png_read_update_info.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  image.width = int(png_get_image_width(png, info));
  image.height = int(png_get_image_height(png, info));
  image.rgb.assign(size_t(image.width) * image.height * 3, 0);
  for (int y = 0; y < image.height; ++y) png_read_row(png, &image.rgb[size_t(y) * image.width * 3], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return true;
}

RgbImage rgb565_to_image(const uint16_t* pixels, int width, int height, int pitch) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Source rows are pitch pixels apart, while the output is packed at width.
      const uint16_t p = pixels[size_t(y) * pitch + x];
      const uint8_t r = uint8_t((p >> 11) & 31), g = uint8_t((p >> 5) & 63), b = uint8_t(p & 31);
      uint8_t* o = &img.rgb[(size_t(y) * width + x) * 3];
      // Five bits, 16: 128 | 4 = 132, and 31: 248 | 7 = 255. Green has six bits, so its shifts are
      // 2 and 4.
      o[0] = uint8_t(r << 3 | r >> 2);
      o[1] = uint8_t(g << 2 | g >> 4);
      o[2] = uint8_t(b << 3 | b >> 2);
    }
  return img;
}
