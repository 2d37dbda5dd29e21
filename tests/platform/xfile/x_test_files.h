// Builders of small .x files for the reader's tests: text bodies, binary
// token streams, and MSZip compression of either.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/xfile/x_file.h"

namespace xtest {

inline std::string text_file(const std::string& body) { return "xof 0303txt 0032\n" + body; }

inline bool read_bytes(const std::string& bytes, XFile& file, std::string& reason) {
  return x_file_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, reason);
}

// A binary body written token by token.
struct Binary {
  std::string bytes;
  // Set this before the first floats() call and leave it alone afterwards: floats() uses it for
  // the width of each value, and file() states it in the header.
  uint32_t float_bits = 32;

  // Writes the low byte first whatever the host's byte order, and returns the builder so that
  // calls can be chained.
  Binary& word(uint16_t v) {
    bytes.push_back(char(v & 0xFF));
    bytes.push_back(char(v >> 8));
    return *this;
  }
  Binary& dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Binary& name(const std::string& s) {
    word(1).dword(uint32_t(s.size()));
    bytes += s;
    return *this;
  }
  // Unlike a name, a string is followed by one more token, 20, after its characters.
  Binary& string(const std::string& s) {
    word(2).dword(uint32_t(s.size()));
    bytes += s;
    return word(20);
  }
  Binary& ints(std::initializer_list<uint32_t> v) {
    word(6).dword(uint32_t(v.size()));
    for (uint32_t x : v) dword(x);
    return *this;
  }
  Binary& floats(std::initializer_list<double> v) {
    word(7).dword(uint32_t(v.size()));
    for (double x : v) {
      if (float_bits == 64) {
        char b[8];
        std::memcpy(b, &x, 8);
        bytes.append(b, 8);
      } else {
        const float f = float(x);
        char b[4];
        std::memcpy(b, &f, 4);
        bytes.append(b, 4);
      }
    }
    return *this;
  }
  Binary& open() { return word(10); }
  Binary& close() { return word(11); }
  // The header is 16 bytes long, so the first token is at offset 16 of the file.
  std::string file() const { return std::string("xof 0303bin ") + (float_bits == 64 ? "0064" : "0032") + bytes; }
};

// Compresses a body into the MSZip form: blocks of at most `block` bytes,
// each deflated with the block before it as its dictionary.
inline std::string compressed_file(const std::string& body, bool text, size_t block = 32768) {
  std::string out = std::string("xof 0303") + (text ? "tzip" : "bzip") + "0032";
  // The stated total includes the 16 header bytes.
  const uint32_t total = uint32_t(body.size() + 16);
  for (int i = 0; i < 4; ++i) out.push_back(char((total >> (8 * i)) & 0xFF));
  for (size_t at = 0; at < body.size(); at += block) {
    const size_t n = std::min(block, body.size() - at);
    z_stream zs{};
    // Negative window bits give raw deflate data without zlib's header and checksum. The stream is
    // new for each block, so earlier text is known to it only through the dictionary.
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (at > 0) {
      // at is a multiple of block, so at least this many bytes stand before it.
      const size_t history = std::min<size_t>(block, 32768);
      deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + at - history), uInt(history));
    }
    // Sized so that a single deflate call with Z_FINISH can complete the block.
    std::string packed(deflateBound(&zs, uLong(n)) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    zs.avail_in = uInt(n);
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = uInt(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    // The stored size counts the two bytes of "CK", the inflated size n doesn't.
    const uint16_t stored = uint16_t(packed.size() + 2);
    out.push_back(char(n & 0xFF));
    out.push_back(char(n >> 8));
    out.push_back(char(stored & 0xFF));
    out.push_back(char(stored >> 8));
    out += "CK";
    out += packed;
  }
  return out;
}

}  // namespace xtest
