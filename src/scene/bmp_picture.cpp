// BMP pictures for the canvas: the picture is loaded as a texture of the
// scene library, its image is read back and every pixel becomes the nearest
// colour of the UI palette, rows without gaps.
// Depends on platform/rm (textures and their images) and the 2D layer's palette.
#include <cstring>
#include <string>

#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

int32_t one_pixel(int32_t& width, int32_t& height) {
  width = height = 1;
  return 1;
}

// The image of 32, 8 or 4 bits as UI palette indexes; any other depth, or a
// picture larger than the destination, gives the 1 x 1 picture.
int32_t canvas_picture(const RmImage& image, uint8_t* destination, uint32_t capacity, int32_t& width,
                       int32_t& height) {
  if (image.width <= 0 || image.height <= 0 || !image.pixels || !destination) return one_pixel(width, height);
  if (image.depth != 32 && image.depth != 8 && image.depth != 4) return one_pixel(width, height);
  const uint64_t count = uint64_t(image.width) * uint64_t(image.height);
  if (count > capacity) return one_pixel(width, height);
  uint8_t* out = destination;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // 32 bits: 0x00RRGGBB; 8 and 4 bits: palette entries (4 bits: the low
      // nibble is the left pixel).
      const uint32_t argb = image_pixel_argb(image, x, y);
      *out++ = uint8_t(nearest_cube_colour(int32_t(argb >> 16 & 0xFF), int32_t(argb >> 8 & 0xFF), int32_t(argb & 0xFF)));
    }
  width = image.width;
  height = image.height;
  return int32_t(count);
}

}  // namespace

int32_t bmp_picture_load(const TextValue& file, uint8_t* destination, uint32_t capacity, int32_t& width,
                         int32_t& height) {
  RmContext* rm = rm_create();
  RmTexture* texture = rm_texture_load(rm, text_string(file));
  int32_t n;
  if (const RmImage* image = rm_texture_image(texture))
    n = canvas_picture(*image, destination, capacity, width, height);
  else
    n = one_pixel(width, height);
  rm_release(texture);
  rm_release(rm);
  return n;
}

int32_t bmp_picture_decode(const uint8_t* file, uint32_t size, uint8_t* destination, uint32_t capacity,
                           int32_t& width, int32_t& height) {
  ImageFile picture;
  if (!file || !image_file_decode(file, size, picture)) return one_pixel(width, height);
  return canvas_picture(picture.image, destination, capacity, width, height);
}
