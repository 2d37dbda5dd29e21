// The .x file header and the MSZip inflation of compressed files.
// Depends on zlib (raw inflate with a preset dictionary per block).
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/xfile/x_file_local.h"

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool is_digits(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

// Deflate back-references reach at most 32 KiB back.
constexpr size_t kHistoryBytes = 32768;

}  // namespace

bool x_header_read(const uint8_t* data, size_t size, XHeader& header, std::string& reason) {
  if (size < kXHeaderBytes || std::memcmp(data, "xof ", 4) != 0) {
    reason = "not a .x file: the header does not begin with \"xof \"";
    return false;
  }
  if (!is_digits(data + 4, 4)) {
    reason = "the .x header has no version number";
    return false;
  }
  const uint8_t* format = data + 8;
  if (std::memcmp(format, "txt ", 4) == 0) {
    header.format = XFormat::text;
    header.compressed = false;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    header.format = XFormat::binary;
    header.compressed = false;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    header.format = XFormat::text;
    header.compressed = true;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    header.format = XFormat::binary;
    header.compressed = true;
  } else {
    reason = "the .x header names an unknown format \"" +
             std::string(reinterpret_cast<const char*>(format), 4) + "\"";
    return false;
  }
  if (std::memcmp(data + 12, "0032", 4) == 0) {
    header.float_bits = 32;
  } else if (std::memcmp(data + 12, "0064", 4) == 0) {
    header.float_bits = 64;
  } else {
    reason = "the .x header gives a float size other than 0032 or 0064";
    return false;
  }
  return true;
}

bool x_inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason) {
  out.clear();
  if (size < 4) {
    reason = "the compressed file ends before its total size";
    return false;
  }
  // The stated total counts the 16 header bytes as well; it only bounds the
  // output here, so a writer that leaves them out is still read.
  const size_t declared = get32(data);
  const size_t limit = std::min(declared, kXMaxInflated);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
    reason = "the inflater could not be set up";
    return false;
  }
  size_t pos = 4;
  size_t previous = 0;   // where the output of the block before starts
  bool ok = true;
  while (ok && pos < size) {
    const std::string at = "compressed block at byte " + std::to_string(kXHeaderBytes + pos);
    if (size - pos < 6) {
      reason = at + " runs past the end of the file";
      ok = false;
      break;
    }
    const size_t inflated = get16(data + pos);
    const size_t stored = get16(data + pos + 2);
    if (stored < 2 || data[pos + 4] != 'C' || data[pos + 5] != 'K') {
      reason = at + " lacks its \"CK\" signature";
      ok = false;
      break;
    }
    if (stored > size - pos - 4) {
      reason = at + " runs past the end of the file";
      ok = false;
      break;
    }
    if (inflated > limit - std::min(limit, out.size())) {
      reason = at + " inflates beyond the file's stated size";
      ok = false;
      break;
    }
    const size_t start = out.size();
    if (inflateReset(&zs) != Z_OK) {
      reason = at + ": the inflater could not be reset";
      ok = false;
      break;
    }
    // The dictionary is the output of the block before (the writers' blocks
    // are full 32 KiB windows); taking no more keeps the cost per block to
    // what that block gave.
    if (start > previous) {
      const size_t history = std::min(start - previous, kHistoryBytes);
      if (inflateSetDictionary(&zs, out.data() + start - history, uInt(history)) != Z_OK) {
        reason = at + ": the history could not be set";
        ok = false;
        break;
      }
    }
    out.resize(start + inflated);
    zs.next_in = const_cast<Bytef*>(data + pos + 6);
    zs.avail_in = uInt(stored - 2);
    zs.next_out = out.data() + start;
    zs.avail_out = uInt(inflated);
    const int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END || zs.avail_out != 0) {
      reason = at + (rc == Z_STREAM_END ? " inflates to less than the size it states"
                     : rc == Z_BUF_ERROR ? " is cut short or inflates beyond the size it states"
                                         : " holds damaged deflate data");
      ok = false;
      break;
    }
    pos += 4 + stored;
    previous = start;
  }
  inflateEnd(&zs);
  if (!ok) out.clear();
  return ok;
}
