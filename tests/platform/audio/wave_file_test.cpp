// The WAVE reader: the real files of other programs, the encodings it
// converts, and the malformed files it must refuse without reading past them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/wave_file.h"
#include "support/test_support.h"

namespace {

// Low byte first, as RIFF stores its numbers. Bits above the low 16 are cut off, which u32 relies
// on: it sends the low half and then the high half through here, so 0x12345678 becomes 78 56 34
// 12.
std::string u16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
// Takes ints so that a test can list values such as 0xFF, which would be a narrowing error in a
// braced list of signed char.
std::string bytes_of(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}
template <typename T>
std::string raw(std::initializer_list<T> values) {
  std::string s;
  // Copies the bytes in the byte order of the machine running the test, so the result matches the
  // little-endian file layout only on a little-endian host.
  for (T v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
  return s;
}

// The size field counts the body without its pad byte: "abc" gives size 3 but takes 4 + 4 + 3 + 1
// = 12 bytes. Passing pad as false leaves an odd chunk unpadded. The id must have at least four
// characters, hence the blank in "fmt ".
std::string chunk(const char* id, const std::string& body, bool pad = true) {
  std::string c = std::string(id, 4) + u32(uint32_t(body.size())) + body;
  if (pad && (body.size() & 1)) c += '\0';
  return c;
}
// The RIFF size counts the form type and the chunks but not the 8 bytes of "RIFF" and the size
// itself, so it equals the file length minus 8.
std::string riff(const std::string& chunks) { return "RIFF" + u32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

// Builds the 16 byte format body. The block alignment is a parameter of its own, not derived from
// channels and bits, so that a test can make it contradict them.
std::string fmt_body(int tag, int channels, uint32_t rate, int block_align, int bits) {
  return u16(tag) + u16(channels) + u32(rate) + u32(rate * block_align) + u16(block_align) + u16(bits);
}
// The extensible form: cbSize 22, valid bits, channel mask, sub-format.
std::string fmt_extensible(int sub_tag, int channels, uint32_t rate, int bits, bool good_guid = true) {
  std::string guid = u16(sub_tag) + bytes_of({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  // Changes one byte behind the sub-format tag and leaves the tag intact, so a reader that looked
  // at the tag alone would still accept the file.
  if (!good_guid) guid[10] = 0x11;
  // The body comes to 40 bytes: 16 of plain format, the size 22, then 2 + 4 + 16 bytes that this
  // size counts. The speaker mask is front centre for mono and front left plus front right
  // otherwise.
  return fmt_body(0xFFFE, channels, rate, channels * bits / 8, bits) + u16(22) + u16(bits) +
         u32(channels == 1 ? 4 : 3) + guid;
}

// Reads from an exactly sized heap copy so that any read past the end is
// caught by the address sanitizer.
bool read(const std::string& file, WaveSound& sound) {
  std::vector<uint8_t> copy(file.begin(), file.end());
  // An empty file is passed as a null pointer with length 0, so the reader must check the length
  // before it touches the data.
  return wave_read(copy.empty() ? nullptr : copy.data(), copy.size(), sound);
}

std::vector<uint8_t> as_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The index counts samples, not frames: in a stereo sound the left sample of frame 1 is index 2.
// The copy avoids reading the byte buffer through an int16_t pointer.
int16_t sample16(const WaveSound& s, size_t i) {
  int16_t v;
  std::memcpy(&v, s.data.data() + 2 * i, 2);
  return v;
}

TEST(WaveRead, RealFilesLoadWithTheirFormats) {
  REQUIRE_ASSETS();
  struct Case {
    const char* file;
    int channels, bits, rate;
    size_t frames;
    std::vector<int> first;  // the first samples as the buffer holds them
  };
  // The bits column is the depth after loading, so the float file is listed with 16. Stereo
  // samples are interleaved: 22 and 21 are the left and right of the first frame. The 8-bit values
  // are unsigned around 128.
  const Case cases[] = {
      {"speech22k.wav", 1, 16, 22050, 38876, {-1, -4, -7, -11}},
      {"tone8bit11k.wav", 1, 8, 11025, 5512, {0x83, 0x96, 0xAC, 0xBE}},
      {"sweep16stereo44k.wav", 2, 16, 44100, 44100, {22, 21, 650, 650}},
      {"withlist22k.wav", 1, 16, 22050, 8820, {129, 742, 1516, 2181}},
      {"float32.wav", 1, 16, 22050, 6615, {196, 2133, 4339, 6415}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = test_support::read_file(test_support::assets_folder() + "wav/" + c.file);
    WaveSound s;
    ASSERT_TRUE(read(file, s));
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(s.rate, c.rate);
    // The size is in bytes: the stereo sweep needs 44100 * 2 * 2 = 176400.
    EXPECT_EQ(s.data.size(), c.frames * c.channels * (c.bits / 8));
    for (size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(c.bits == 8 ? int(s.data[i]) : int(sample16(s, i)), c.first[i]) << "sample " << i;
  }
}

TEST(WaveRead, EncodingsAndChunkLayouts) {
  const std::string pcm16 = chunk("data", raw<int16_t>({1000, -1000}));
  struct Case {
    const char* name;
    std::string file;
    int channels, bits, rate;
    std::string data;  // what the buffer must hold
  };
  // For 24-bit input the bytes 56 34 12 form 0x123456 and leave 0x1234. For 32-bit input -65536 is
  // 0xFFFF0000 and leaves -1. For floats 0.5 must give 16384 and -1.0 must give -32767, not
  // -32768. The partial frame case has 5 data bytes, of which two whole 2 byte frames remain.
  const Case cases[] = {
      {"8-bit stereo kept unsigned", riff(chunk("fmt ", fmt_body(1, 2, 8000, 2, 8)) + chunk("data", bytes_of({0, 255, 128, 127}))),
       2, 8, 8000, bytes_of({0, 255, 128, 127})},
      {"odd LIST chunk with its pad byte skipped",
       riff(chunk("fmt ", fmt_body(1, 1, 22050, 2, 16)) + chunk("LIST", "abc") + pcm16), 1, 16, 22050,
       raw<int16_t>({1000, -1000})},
      {"data before fmt", riff(pcm16 + chunk("fmt ", fmt_body(1, 1, 7, 2, 16))), 1, 16, 7, raw<int16_t>({1000, -1000})},
      {"last odd chunk without its pad byte",
       riff(chunk("fmt ", fmt_body(1, 1, 11025, 1, 8)) + chunk("data", bytes_of({1, 2, 3}), false)), 1, 8, 11025,
       bytes_of({1, 2, 3})},
      {"partial last frame dropped",
       riff(chunk("fmt ", fmt_body(1, 1, 11025, 2, 16)) + chunk("data", raw<int16_t>({5, 6}) + "x")), 1, 16, 11025,
       raw<int16_t>({5, 6})},
      {"bytes after the RIFF chunk ignored", riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16)) + pcm16) + "JUNKJUNK", 1, 16,
       8000, raw<int16_t>({1000, -1000})},
      {"24-bit PCM keeps its high 16 bits",
       riff(chunk("fmt ", fmt_body(1, 1, 48000, 3, 24)) + chunk("data", bytes_of({0x56, 0x34, 0x12, 0, 0, 0x80}))), 1, 16,
       48000, raw<int16_t>({0x1234, -32768})},
      {"32-bit PCM keeps its high 16 bits",
       riff(chunk("fmt ", fmt_body(1, 2, 96000, 8, 32)) + chunk("data", raw<int32_t>({0x7FFFFFFF, -65536}))), 2, 16,
       96000, raw<int16_t>({32767, -1})},
      {"float 32 scaled, clamped, NaN silent",
       riff(chunk("fmt ", fmt_body(3, 1, 22050, 4, 32)) + chunk("fact", u32(4)) +
            chunk("data", raw<float>({0.5f, 2.0f, -1.0f, __builtin_nanf("")}))),
       1, 16, 22050, raw<int16_t>({16384, 32767, -32767, 0})},
      {"float 64", riff(chunk("fmt ", fmt_body(3, 1, 44100, 8, 64)) + chunk("data", raw<double>({0.25, -0.25}))), 1, 16,
       44100, raw<int16_t>({8192, -8192})},
      {"extensible float 32", riff(chunk("fmt ", fmt_extensible(3, 1, 32000, 32)) + chunk("data", raw<float>({-0.5f}))),
       1, 16, 32000, raw<int16_t>({-16384})},
      {"extensible PCM 16 stereo", riff(chunk("fmt ", fmt_extensible(1, 2, 44100, 16)) + chunk("data", raw<int16_t>({7, -7}))),
       2, 16, 44100, raw<int16_t>({7, -7})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveSound s;
    ASSERT_TRUE(read(c.file, s));
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(s.rate, c.rate);
    // Comparing the whole buffer also checks its length, so a pad byte or half a frame left at the
    // end would fail here.
    EXPECT_EQ(s.data, as_bytes(c.data));
  }
}

TEST(WaveRead, MalformedFilesAreRefused) {
  const std::string fmt = chunk("fmt ", fmt_body(1, 1, 22050, 2, 16));
  const std::string data = chunk("data", raw<int16_t>({1, 2, 3}));
  // The layout is 12 bytes of RIFF header, 24 of format chunk and 14 of data chunk, 50 in all with
  // a RIFF size of 42. The patches below depend on these offsets.
  const std::string good = riff(fmt + data);
  std::string riff_too_long = good;
  // Offset 4 is the low byte of the RIFF size: 42 becomes 44, which claims a 52 byte file where 50
  // exist.
  riff_too_long[4] = char(riff_too_long[4] + 2);
  std::string data_size_lies = good;
  // The last 10 bytes are the data chunk's size field and its 6 byte body, so this is the size's
  // low byte. The RIFF size stays right, which leaves the chunk's own bounds check to catch it.
  data_size_lies[good.size() - 10] = 8;  // the data chunk claims 8 bytes of the 6 present
  struct Case {
    const char* name;
    std::string file;
  };
  // The size near 4 GiB tests for wraparound: the chunk starts at offset 36, and 36 + 8 +
  // 0xFFFFFFF0 wraps to 28 in 32 bits, which would look like an end inside the 48 byte file. The
  // extensible form cut to 24 bytes stops just before its sub-format.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than a RIFF header", "RIFF\4\0\0\0WAV"},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
      {"RIFF size past the file", riff_too_long},
      {"RIFF size below the form type", "RIFF" + u32(2) + "WAVE" + fmt + data},
      {"data size past the file", data_size_lies},
      {"chunk size near 4 GiB", riff(fmt + "data" + u32(0xFFFFFFF0u) + "abcd")},
      {"format chunk too short", riff(chunk("fmt ", fmt_body(1, 1, 22050, 2, 16).substr(0, 14)) + data)},
      {"no format chunk", riff(data)},
      {"no data chunk", riff(fmt + chunk("LIST", "abcd"))},
      {"empty data", riff(fmt + chunk("data", ""))},
      {"data shorter than one frame", riff(fmt + chunk("data", "x"))},
      {"no channels", riff(chunk("fmt ", fmt_body(1, 0, 22050, 0, 16)) + data)},
      {"three channels", riff(chunk("fmt ", fmt_body(1, 3, 22050, 6, 16)) + data)},
      {"rate 0", riff(chunk("fmt ", fmt_body(1, 1, 0, 2, 16)) + data)},
      {"rate above 2^31", riff(chunk("fmt ", fmt_body(1, 1, 0x80000000u, 2, 16)) + data)},
      {"block alignment lies", riff(chunk("fmt ", fmt_body(1, 1, 22050, 4, 16)) + data)},
      {"12-bit PCM", riff(chunk("fmt ", fmt_body(1, 1, 22050, 2, 12)) + data)},
      {"16-bit float", riff(chunk("fmt ", fmt_body(3, 1, 22050, 2, 16)) + data)},
      {"ADPCM", riff(chunk("fmt ", fmt_body(2, 1, 22050, 2, 16)) + data)},
      {"extensible form cut short", riff(chunk("fmt ", fmt_extensible(1, 1, 22050, 16).substr(0, 24)) + data)},
      {"extensible with a foreign sub-format", riff(chunk("fmt ", fmt_extensible(1, 1, 22050, 16, false)) + data)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveSound s;
    // A value no file here would give, so the 0 expected below can only come from the reader
    // clearing the result when it refuses.
    s.channels = 9;
    EXPECT_FALSE(read(c.file, s));
    EXPECT_EQ(s.channels, 0);
    EXPECT_TRUE(s.data.empty());
  }
  WaveSound s;
  ASSERT_TRUE(read(good, s));  // the base of the broken ones is itself good
}

TEST(WaveRead, EveryTruncationIsRefused) {
  // 68 bytes with an odd chunk in the middle, so the cuts fall inside headers, bodies and the pad
  // byte alike. The RIFF size still claims the full length in each prefix, even where the cut
  // lands between two chunks.
  const std::string file = riff(chunk("fmt ", fmt_body(1, 2, 22050, 4, 16)) + chunk("LIST", "odd") +
                                chunk("data", raw<int16_t>({1, 2, 3, 4, 5, 6})));
  WaveSound s;
  ASSERT_TRUE(read(file, s));
  for (size_t n = 0; n < file.size(); ++n) EXPECT_FALSE(read(file.substr(0, n), s)) << "first " << n << " bytes";
}

}  // namespace
