// Malformed .x files are refused with a reason, without crashing, reading
// outside the input or allocating without bound.
#include <gtest/gtest.h>

#include <limits>

#include "platform/xfile/x_file.h"
#include "support/test_support.h"
#include "x_test_files.h"

using xtest::read_bytes;
using xtest::text_file;

namespace {

struct Refusal {
  const char* what;
  std::string bytes;
  const char* reason_part;   // a piece of the reason given
};

// Checks that the read fails, that the reason contains the expected piece and that f is left as it
// was. None of the checks ends the test, so a table of cases runs to its end, and the case's label
// tells which one failed.
void expect_refused(const Refusal& c) {
  XFile f;
  f.ticks_per_second = 77;   // must stay untouched
  std::string reason;
  EXPECT_FALSE(read_bytes(c.bytes, f, reason)) << c.what;
  EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.what << ": " << reason;
  EXPECT_EQ(f.ticks_per_second, 77u) << c.what;
}

// Three vertices and one face, with the mesh left open so that child blocks can follow. The cases
// built on it count on these numbers, as in "2 coordinates for 3 vertices".
const char* const kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";

std::string mesh(const std::string& children) {
  return text_file(std::string("Mesh m { ") + kTriangle + " " + children + " }");
}

std::string nested_frames(int n) {
  std::string body;
  for (int i = 0; i < n; ++i) body += "Frame {";
  for (int i = 0; i < n; ++i) body += "}";
  return text_file(body);
}

// Each frame places the one before it twice: 2^40 frames once expanded.
std::string doubling_frames() {
  // f1 holds two copies of f0, f2 holds four and so on, so the count doubles at each step while
  // the text stays short. f40 is only 41 frames deep, under the limit of 64, so the depth check
  // can't be what refuses this file: the number of placed frames has to be bounded as well.
  std::string body = "Frame f0 { }\n";
  for (int i = 1; i <= 40; ++i)
    body += "Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) + " } { f" +
            std::to_string(i - 1) + " } }\n";
  return text_file(body);
}

// Each frame places the one before it once: a chain deeper than the limit.
std::string chained_frames() {
  // No frame's definition contains another's here, so the braces in the text stay shallow. The
  // depth shows only once references are followed: with a limit of 64 the last frame, f65, heads a
  // chain of 66.
  std::string body = "Frame f0 { }\n";
  for (uint32_t i = 1; i <= kXMaxDepth + 1; ++i)
    body += "Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) + " } }\n";
  return text_file(body);
}

// Overwrites two bytes, low byte first, in its own copy of the input: 99 becomes the bytes 99 and
// 0. Both at and at + 1 must lie inside the string.
std::string with_word(std::string bytes, size_t at, uint16_t v) {
  bytes[at] = char(v & 0xFF);
  bytes[at + 1] = char(v >> 8);
  return bytes;
}

}  // namespace

// Huge counts have to be refused by comparing them with the bytes left, not by trying to allocate.
// A frame can't refer to itself because an object can be found only once it is complete, which
// also rules out cycles.
TEST(XFileRefuse, MalformedTextFiles) {
  // A wrong count shows up later than where it stands. With 4 vertices stated and 3 given, "1;
  // 3;0" is taken as the fourth vertex, then 1 as the face count and 2 as the corner count, and no
  // index is left. With 2 stated and 3 given, the third vertex's leading 0 becomes the face count,
  // and the values after it are left over.
  const Refusal cases[] = {
      {"empty", "", "not a .x file"},
      {"other header", "xof 0303abc 0032", "unknown format"},
      {"float size", "xof 0303txt 0016", "float size"},
      {"truncated mesh", text_file("Mesh m { 3; 0;0;0;, 1;0;"), "the file ends"},
      {"unclosed frame", text_file("Frame a { Frame b { }"), "the file ends"},
      {"unclosed unknown", text_file("Thing { { 1; }"), "the file ends"},
      {"vertex out of range", text_file("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"), "uses vertex 3 of 3"},
      {"too few vertices", text_file("Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"), "expected a vertex index"},
      {"too many vertices", text_file("Mesh { 2; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,1;; }"), "counts right"},
      {"huge vertex count", text_file("Mesh { 4000000000; 0;0;0;; }"), "more than the rest of the file"},
      {"huge face count", text_file("Mesh { 0;; 4294967295; }"), "more than the rest of the file"},
      {"negative count", text_file("Mesh { -3; }"), "out of range"},
      {"normal out of range", mesh("MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }"), "uses normal 1 of 1"},
      {"normal faces", mesh("MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }"), "gives 2 faces"},
      {"normal corners", mesh("MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }"), "has 4 corners"},
      {"texture coords", mesh("MeshTextureCoords { 2; 0;0;, 1;1;; }"), "2 coordinates for 3 vertices"},
      {"colour out of range", mesh("MeshVertexColors { 1; 3;1;1;1;1;;; }"), "for vertex 3 of 3"},
      {"material index", mesh("MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
       "uses material 1 of 1"},
      {"material count", mesh("MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
       "announces 2 materials and holds 1"},
      {"material faces", mesh("MeshMaterialList { 1; 2; 0, 0;; }"), "2 face entries for a mesh of 1"},
      {"not a material", text_file(std::string("Frame f { } Mesh { ") + kTriangle +
                                   " MeshMaterialList { 1; 1; 0;; { f } } }"),
       "not a material"},
      {"unknown reference", text_file("Frame a { { nowhere } }"), "'nowhere', which no earlier object"},
      {"unknown guid", text_file("Frame a { { <01234567-89ab-cdef-0123-456789abcdef> } }"), "GUID that no earlier"},
      {"self reference", text_file("Frame a { { a } }"), "'a', which no earlier"},
      {"empty reference", text_file("Frame a { { } }"), "a name or a GUID"},
      {"key type", text_file("AnimationSet { Animation { AnimationKey { 7; 0; } } }"), "key type 7 is unknown"},
      {"key values", text_file("Animation { AnimationKey { 0; 1; 0; 3; 1,0,0;;; } }"), "has 3 values, not 4"},
      {"unclosed string", text_file("Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a.bmp; } }"),
       "not closed"},
      {"bad guid", text_file("Frame { <1234-xyz> }"), "GUID"},
      {"stray character", text_file("Frame a { @ }"), "unexpected character '@'"},
      {"number range", text_file("Frame { FrameTransformMatrix { 1e999, 0;; } }"), "out of range"},
      {"stray top value", text_file("Frame a { } 12;"), "a template or a data object"},
      {"template brace", text_file("template T { <11111111-2222-3333-4444-555555555555> { } }"),
       "closing template T"},
      {"too deep", nested_frames(int(kXMaxDepth) + 1), "nest deeper than 64"},
      {"references repeat", doubling_frames(), "references repeat"},
      {"reference chain", chained_frames(), "nest deeper than 64"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

TEST(XFileRefuse, MalformedBinaryFiles) {
  xtest::Binary frame;
  frame.name("Frame").open().close();
  // 31 bytes: the header fills 0 to 15, the name token stands at 16, its length at 18 and its
  // letters at 22, followed by the open and close tokens. The edits at 16 and 18 below rely on
  // this layout.
  const std::string good = frame.file();
  xtest::Binary nan;
  // Apart from the NaN the mesh is well formed, with one vertex and then a face count of 0, so
  // nothing else can cause the refusal. Narrowing to 32 bits keeps a NaN a NaN.
  nan.name("Mesh").open().ints({1}).floats({0, std::numeric_limits<double>::quiet_NaN(), 0});
  nan.ints({0}).close();
  // The float count 0x40000000 is chosen for its size in bytes: times 4 it is 2^32, which wraps to
  // 0 in 32-bit arithmetic and would then seem to fit. The other cut tokens end before the bytes
  // that their kind or length calls for.
  const Refusal cases[] = {
      {"truncated token", good.substr(0, good.size() - 1), "ends inside a token"},
      {"name past end", with_word(good, 18, 0xFFFF), "past the end"},
      {"unknown token", with_word(good, 16, 99), "unknown token 99"},
      {"list past end", xtest::Binary{}.word(6).dword(1000000).dword(1).file(), "list runs past the end"},
      {"float list past end", xtest::Binary{}.word(7).dword(0x40000000).file(), "list runs past the end"},
      {"string past end", xtest::Binary{}.word(2).dword(50).file(), "runs past the end"},
      {"integer cut", xtest::Binary{}.word(3).word(1).file(), "ends inside an integer"},
      {"guid cut", xtest::Binary{}.word(5).dword(1).file(), "ends inside a GUID"},
      {"not a number", nan.file(), "not finite"},
      {"wrong counts", xtest::Binary{}.name("Mesh").open().ints({1}).floats({0, 0, 0}).ints({1, 3, 0, 0, 1}).close().file(),
       "uses vertex 1 of 1"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

TEST(XFileRefuse, MalformedCompressedFiles) {
  std::string body = "Frame f { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n";
  // The body fits in one block, which fixes the offsets used below: total size at 16, the block's
  // inflated size at 20, its stored size at 22, "CK" at 24 and the deflate data from 26.
  const std::string good = xtest::compressed_file(body, true);
  {
    XFile f;
    std::string reason;
    // The undamaged file must read first, otherwise the refusals below would prove nothing about
    // the edits.
    ASSERT_TRUE(read_bytes(good, f, reason)) << reason;
  }
  std::string no_signature = good;
  no_signature[24] = 'X';
  // Header, sizes and signature stay intact, so the fault is met only while inflating. A first
  // byte of 0xFF selects deflate block type 3, which is reserved.
  std::string damaged = good.substr(0, 26) + std::string(good.size() - 26, '\xFF');
  std::string small_total = good;
  // The body is far below 64 KB, so the upper two bytes of the total are already 0 and these two
  // edits make it 10, less than the 16 header bytes that the total includes.
  small_total[16] = 10;
  small_total[17] = 0;
  // The cuts leave 2 of the total's 4 bytes, 3 of the block header's 4 bytes, and a block 3 bytes
  // short. The two size cases miss the true size by one in either direction, so the inflated
  // length has to match exactly.
  const Refusal cases[] = {
      {"no total", good.substr(0, 18), "ends before its total size"},
      {"block header cut", good.substr(0, 23), "runs past the end"},
      {"block past end", good.substr(0, good.size() - 3), "runs past the end"},
      {"no signature", no_signature, "\"CK\" signature"},
      {"size too large", with_word(good, 20, uint16_t(body.size() + 1)), "less than the size it states"},
      {"size too small", with_word(good, 20, uint16_t(body.size() - 1)), "inflates beyond the size it states"},
      {"damaged", damaged, "damaged deflate data"},
      {"beyond stated total", small_total, "beyond the file's stated size"},
      {"bad inflated body", xtest::compressed_file("Frame { ", true), "in the inflated data, line 1"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

// Every cut of a real file, and every byte of the binary cube overwritten,
// is read without a crash or a read outside the input (the sanitizer build
// checks the latter); a cut inside the frame is refused.
TEST(XFileRefuse, CutAndDamagedCubeFilesNeverCrash) {
  REQUIRE_ASSETS();
  for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x", "test.x"}) {
    SCOPED_TRACE(name);
    const std::string bytes = test_support::read_file(test_support::assets_folder() + "x/" + name);
    ASSERT_FALSE(bytes.empty());
    const size_t frame_at = bytes.find("Frame");
    // A compressed file holds no readable name: any cut inside its first block fails.
    const size_t must_fail_from = frame_at == std::string::npos ? 21 : frame_at + 1;
    const bool text = bytes.compare(8, 4, "txt ") == 0;
    // A text cut at last_brace drops that brace and leaves an object open, while a later cut may
    // lose only trailing white space. For the other formats the limit is the full size, so each
    // shorter length from must_fail_from on has to fail.
    const size_t last_brace = text ? bytes.rfind('}') : bytes.size();
    for (size_t n = 0; n < bytes.size(); ++n) {
      XFile f;
      std::string reason;
      const bool ok = read_bytes(bytes.substr(0, n), f, reason);
      if (!ok) {
        EXPECT_FALSE(reason.empty());
      }
      if (n >= must_fail_from && n <= last_brace) {
        EXPECT_FALSE(ok) << "cut at " << n;
      }
    }
  }
  const std::string binary = test_support::read_file(test_support::assets_folder() + "x/test_cube_binary.x");
  for (size_t at = 16; at < binary.size(); ++at) {
    // Starting at 16 leaves the header intact, so the damage reaches the token reader. Either
    // result is accepted, since a changed byte may still be a valid coordinate or letter, but a
    // refusal must come with a reason.
    for (char v : {'\x00', '\xFF'}) {
      std::string damaged = binary;
      damaged[at] = v;
      XFile f;
      std::string reason;
      if (!read_bytes(damaged, f, reason)) {
        EXPECT_FALSE(reason.empty());
      }
    }
  }
}
