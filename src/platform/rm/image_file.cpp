// BMP and binary PPM readers for textures, and the pixel access every
// texture conversion goes through. Standard library only.
#include "platform/rm/image_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Assembled byte by byte, low byte first, so neither the alignment of p nor the byte order of the
// machine matters.
uint32_t read_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t read_i32(const uint8_t* p) { return int32_t(read_u32(p)); }

int mask_shift(uint32_t mask) {
  // Without this, the loop would run forever on an empty mask, which has no set bit to stop at.
  if (mask == 0) return 0;
  int s = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Counts the lowest run of set bits and stops at the first gap: 0xF0F gives 4.
int mask_bits(uint32_t mask) {
  mask >>= mask_shift(mask);
  int n = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// One channel of a pixel widened to 8 bits by repeating its high bits, so
// that a full channel stays 255. A mask with gaps counts by its lowest run of
// bits: the bits above a gap would otherwise carry the value past 255.
uint32_t channel_8(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int bits = mask_bits(mask);
  // Shifting a 32-bit value by 32 is undefined, so a full mask gets its own case.
  const uint32_t run = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  uint32_t v = (pixel >> mask_shift(mask)) & run;
  // Wide channels just drop their low bits; a 10-bit 1023 becomes 255.
  if (bits >= 8) return v >> (bits - 8);
  uint32_t out = 0;
  // For the 5-bit value 10110 two copies make 1011010110, ten bits in all, and dropping the lowest
  // two leaves 10110101 = 181. The zero mask was handled above, so bits is at least 1 and the loop
  // ends.
  for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
  // `out` holds ceil(8 / bits) copies; keep the top 8 bits.
  const int total = ((8 + bits - 1) / bits) * bits;
  return (out >> (total - 8)) & 0xFFu;
}

// Prepares the layout that put_32 writes. image.pixels points into the vector, so out.pixels must
// not be resized afterwards without setting the pointer again.
void set_32bit(ImageFile& out, int width, int height) {
  out.pixels.assign(size_t(width) * size_t(height) * 4, 0);
  out.palette.clear();
  out.image = RmImage{};
  out.image.width = width;
  out.image.height = height;
  out.image.depth = 32;
  out.image.rgb = true;
  out.image.bytes_per_line = width * 4;
  out.image.red_mask = 0xFF0000;
  out.image.green_mask = 0xFF00;
  out.image.blue_mask = 0xFF;
  out.image.pixels = out.pixels.data();
}

// Stores the low byte first, matching the masks set above when read back through read_u32. There
// is no bounds check; both decoders stay within the width and height they passed to set_32bit.
void put_32(ImageFile& out, int x, int y, uint32_t argb) {
  uint8_t* p = out.pixels.data() + (size_t(y) * size_t(out.image.width) + size_t(x)) * 4;
  p[0] = uint8_t(argb);
  p[1] = uint8_t(argb >> 8);
  p[2] = uint8_t(argb >> 16);
  p[3] = uint8_t(argb >> 24);
}

bool decode_bmp(const uint8_t* data, size_t size, ImageFile& out) {
  if (size < 26) return false;
  const uint32_t pixel_offset = read_u32(data + 10);
  const uint32_t header_size = read_u32(data + 14);
  if (header_size < 12 || 14 + size_t(header_size) > size) return false;
  int64_t width, height;
  uint32_t bpp, compression = 0, colors_used = 0;
  size_t palette_entry = 4;
  if (header_size == 12) {  // the OS/2 core header: 16-bit sizes, 3-byte palette entries
    width = read_u16(data + 18);
    height = int16_t(read_u16(data + 20));
    bpp = read_u16(data + 24);
    palette_entry = 3;
  } else {
    if (header_size < 40) return false;
    width = read_i32(data + 18);
    height = read_i32(data + 22);
    bpp = read_u16(data + 28);
    compression = read_u32(data + 30);
    colors_used = read_u32(data + 46);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > kImageFileMaxSide || height > kImageFileMaxSide) return false;

  // Bit-field masks: inside a V4/V5 header, or the 12 (16 with alpha) bytes
  // that follow a plain 40-byte header.
  uint32_t rmask = 0, gmask = 0, bmask = 0, amask = 0;
  size_t palette_start = 14 + size_t(header_size);
  if (compression == 3 || compression == 6) {
    if (bpp != 16 && bpp != 32) return false;
    if (header_size >= 52) {
      rmask = read_u32(data + 54);
      gmask = read_u32(data + 58);
      bmask = read_u32(data + 62);
      if (header_size >= 56) amask = read_u32(data + 66);
    } else {
      const size_t extra = compression == 6 ? 16 : 12;
      if (palette_start + extra > size) return false;
      rmask = read_u32(data + palette_start);
      gmask = read_u32(data + palette_start + 4);
      bmask = read_u32(data + palette_start + 8);
      if (compression == 6) amask = read_u32(data + palette_start + 12);
      palette_start += extra;
    }
  } else if (compression != 0) {
    return false;  // run-length encoded files are not read
  } else if (bpp == 16) {
    rmask = 0x7C00, gmask = 0x03E0, bmask = 0x001F;
  } else if (bpp == 24 || bpp == 32) {
    rmask = 0xFF0000, gmask = 0xFF00, bmask = 0xFF;
    // A V3+ header may still name an alpha mask for plain 32-bit pixels.
    if (bpp == 32 && header_size >= 56) amask = read_u32(data + 66);
  }

  const size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (pixel_offset > size || stride * size_t(height) > size - pixel_offset) return false;
  const uint8_t* rows = data + pixel_offset;
  auto row_at = [&](int64_t y) { return rows + stride * size_t(top_down ? y : height - 1 - y); };

  if (bpp <= 8) {
    size_t count = colors_used ? colors_used : (size_t(1) << bpp);
    if (count > 256) count = 256;
    // The palette sits between the header (and masks) and the pixels.
    if (palette_start > pixel_offset) return false;
    const size_t room = (pixel_offset - palette_start) / palette_entry;
    if (count > room) count = room;
    out.palette.assign(256, RmPaletteEntry{});
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = data + palette_start + i * palette_entry;
      out.palette[i] = RmPaletteEntry{e[2], e[1], e[0], 0};
    }
    out.pixels.assign(size_t(width) * size_t(height), 0);
    for (int64_t y = 0; y < height; ++y) {
      const uint8_t* src = row_at(y);
      uint8_t* dst = out.pixels.data() + size_t(y) * size_t(width);
      for (int64_t x = 0; x < width; ++x) {
        if (bpp == 8) dst[x] = src[x];
        else if (bpp == 4) dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        else dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
      }
    }
    out.image = RmImage{};
    out.image.width = int(width);
    out.image.height = int(height);
    out.image.depth = 8;
    out.image.rgb = false;
    out.image.bytes_per_line = int(width);
    out.image.pixels = out.pixels.data();
    out.image.palette_count = int(count);
    out.image.palette = out.palette.data();
    return true;
  }

  set_32bit(out, int(width), int(height));
  const bool keep_alpha = bpp == 32 && amask != 0;
  if (keep_alpha) out.image.alpha_mask = 0xFF000000u;
  const size_t bytes = bpp / 8;
  // Eight bits a channel in the order of the result (most pictures): the
  // channels as they are.
  const bool plain = rmask == 0xFF0000u && gmask == 0xFF00u && bmask == 0xFFu && (!keep_alpha || amask == 0xFF000000u);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = row_at(y);
    for (int64_t x = 0; x < width; ++x) {
      const uint8_t* p = src + size_t(x) * bytes;
      uint32_t v = bytes == 2 ? read_u16(p) : bytes == 3 ? (read_u16(p) | uint32_t(p[2]) << 16) : read_u32(p);
      if (plain) {
        put_32(out, int(x), int(y), v & (keep_alpha ? 0xFFFFFFFFu : 0xFFFFFFu));
        continue;
      }
      uint32_t argb = channel_8(v, rmask) << 16 | channel_8(v, gmask) << 8 | channel_8(v, bmask);
      if (keep_alpha) argb |= channel_8(v, amask) << 24;
      put_32(out, int(x), int(y), argb);
    }
  }
  return true;
}

// PPM header fields: whitespace-separated decimal numbers, '#' comments to the
// end of the line.
bool ppm_number(const uint8_t* data, size_t size, size_t& pos, int64_t& value) {
  // Loops because a comment may be followed by more whitespace or by another comment.
  for (;;) {
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r' || data[pos] == '\n'))
      ++pos;
    if (pos < size && data[pos] == '#') {
      while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
      continue;
    }
    break;
  }
  if (pos >= size || data[pos] < '0' || data[pos] > '9') return false;
  value = 0;
  while (pos < size && data[pos] >= '0' && data[pos] <= '9') {
    value = value * 10 + (data[pos] - '0');
    // Checked after each digit, so a long run of digits is refused well before the 64-bit value
    // could overflow.
    if (value > 1 << 20) return false;
    ++pos;
  }
  return true;
}

bool decode_ppm(const uint8_t* data, size_t size, ImageFile& out) {
  // Skips the two signature bytes, which image_file_decode has already matched.
  size_t pos = 2;
  int64_t width, height, maxval;
  if (!ppm_number(data, size, pos, width) || !ppm_number(data, size, pos, height) ||
      !ppm_number(data, size, pos, maxval))
    return false;
  if (width <= 0 || height <= 0 || width > kImageFileMaxSide || height > kImageFileMaxSide) return false;
  if (maxval <= 0 || maxval > 65535) return false;
  if (pos >= size) return false;
  // Exactly one byte is skipped, since the first sample may itself have the value of a space or
  // newline.
  ++pos;  // the single whitespace byte that ends the header
  // Samples take two bytes, high byte first, once the maximum exceeds 255.
  const size_t sample = maxval > 255 ? 2 : 1;
  const size_t need = size_t(width) * size_t(height) * 3 * sample;
  // One check for the whole picture; the loops below then advance p without looking at the end.
  if (need > size - pos) return false;
  set_32bit(out, int(width), int(height));
  const uint8_t* p = data + pos;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      uint32_t c[3];
      for (int k = 0; k < 3; ++k) {
        uint32_t v = sample == 2 ? (uint32_t(p[0]) << 8 | p[1]) : p[0];
        p += sample;
        // A sample above the file's maximum is full: scaled as it is it would
        // pass 255 and spill into the next channel.
        if (v > uint32_t(maxval)) v = uint32_t(maxval);
        // Scales to 0..255, rounded to nearest: 50 of 100 gives (12750 + 50) / 100 = 128.
        c[k] = uint32_t((uint64_t(v) * 255 + uint64_t(maxval) / 2) / uint64_t(maxval));
      }
      put_32(out, int(x), int(y), c[0] << 16 | c[1] << 8 | c[2]);
    }
  }
  return true;
}

}  // namespace

bool image_file_decode(const uint8_t* data, size_t size, ImageFile& out) {
  // Decodes into a local, so a failure halfway does not leave a partly filled picture in out; on
  // failure out is reset to empty.
  ImageFile result;
  bool ok = false;
  if (data && size >= 2 && data[0] == 'B' && data[1] == 'M') ok = decode_bmp(data, size, result);
  else if (data && size >= 2 && data[0] == 'P' && data[1] == '6') ok = decode_ppm(data, size, result);
  if (!ok) {
    out = ImageFile{};
    return false;
  }
  out = std::move(result);
  // The vectors moved with their buffers, but make the description point at
  // the storage of `out` in any case.
  out.image.pixels = out.pixels.data();
  out.image.palette = out.palette.empty() ? nullptr : out.palette.data();
  return true;
}

// Clears out before opening, so it is empty on every failure, including a file that cannot be
// opened.
bool image_file_read(const std::string& path, ImageFile& out) {
  out = ImageFile{};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  // Bounded by what the largest acceptable picture can take.
  const size_t limit = size_t(kImageFileMaxSide) * kImageFileMaxSide * 4 + (1 << 20);
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Checked before appending, so an oversized file is given up without being held in memory in
    // full.
    if (bytes.size() + n > limit) {
      std::fclose(f);
      return false;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  // An empty file arrives here with size 0 and fails on the signature check.
  return image_file_decode(bytes.data(), bytes.size(), out);
}

void image_row_argb(const RmImage& image, int y, uint32_t* out) {
  const int width = image.width;
  if (width <= 0) return;
  if (!image.pixels || y < 0 || y >= image.height) {
    std::fill(out, out + width, 0u);
    return;
  }
  const uint8_t* row = image.pixels + size_t(y) * size_t(image.bytes_per_line);
  if (!image.rgb) {
    if (image.depth != 8 && image.depth != 4) {
      std::fill(out, out + width, 0u);
      return;
    }
    // The colour of each index once for the row.
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
      if (!image.palette || i >= image.palette_count) {
        colour[i] = 0xFF000000u;
        continue;
      }
      const RmPaletteEntry& e = image.palette[i];
      colour[i] = 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
    }
    if (image.depth == 8) {
      for (int x = 0; x < width; ++x) out[x] = colour[row[x]];
    } else {
      for (int x = 0; x < width; ++x) out[x] = colour[(row[x >> 1] >> ((x & 1) ? 4 : 0)) & 0xF];
    }
    return;
  }
  if (image.depth != 16 && image.depth != 24 && image.depth != 32) {
    std::fill(out, out + width, 0u);
    return;
  }
  for (int x = 0; x < width; ++x) out[x] = image_pixel_argb(image, x, y);
}

uint32_t image_pixel_argb(const RmImage& image, int x, int y) {
  if (!image.pixels || x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  const uint8_t* row = image.pixels + size_t(y) * size_t(image.bytes_per_line);
  if (!image.rgb) {
    uint32_t index;
    if (image.depth == 8) index = row[x];
    else if (image.depth == 4) index = (row[x >> 1] >> ((x & 1) ? 4 : 0)) & 0xF;
    else return 0;
    if (!image.palette || int(index) >= image.palette_count) return 0xFF000000u;
    const RmPaletteEntry& e = image.palette[index];
    return 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
  }
  uint32_t v;
  const uint8_t* p;
  switch (image.depth) {
    case 16:
      p = row + size_t(x) * 2;
      v = read_u16(p);
      break;
    case 24:
      p = row + size_t(x) * 3;
      v = read_u16(p) | uint32_t(p[2]) << 16;
      break;
    case 32:
      p = row + size_t(x) * 4;
      v = read_u32(p);
      break;
    default:
      return 0;
  }
  // Eight bits a channel in the order of the result (most pictures): the
  // channels as they are.
  if (image.red_mask == 0xFF0000u && image.green_mask == 0xFF00u && image.blue_mask == 0xFFu &&
      (image.alpha_mask == 0 || image.alpha_mask == 0xFF000000u))
    return (image.alpha_mask ? v & 0xFF000000u : 0xFF000000u) | (v & 0xFFFFFFu);
  const uint32_t a = image.alpha_mask ? channel_8(v, image.alpha_mask) : 0xFFu;
  return a << 24 | channel_8(v, image.red_mask) << 16 | channel_8(v, image.green_mask) << 8 |
         channel_8(v, image.blue_mask);
}
