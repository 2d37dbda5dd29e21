// The emitter's encodings: every encoder's bytes and listing text, the short
// jumps that cannot reach, the jump notes of the listing, and a buffer that
// is full.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brain/x64_emitter_local.h"

namespace {

using namespace x64;

constexpr uint32_t kBaseAddr = 0x1000;

struct Buffer {
  uint8_t mem[256] = {};
  std::string listing;
  CodeBuffer code;
  explicit Buffer(uint32_t limit = sizeof mem) {
    code.base = mem;
    code.base_addr = kBaseAddr;
    code.limit = limit;
    code.listing = &listing;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(mem, mem + code.pos); }
};

// The mnemonic of a one-instruction listing: the line after its address and
// bytes, which take the first 60 columns.
std::string listed_text(const std::string& listing) {
  if (listing.size() < 61 || listing.back() != '\n') return "(no listing line: " + listing + ")";
  return listing.substr(60, listing.size() - 61);
}

TEST(X64Emitter, EveryEncoderWritesItsBytesAndListsItsMnemonic) {
  const struct {
    std::function<void(CodeBuffer&)> emit;
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {[](CodeBuffer& c) { mov_reg_imm(c, Reg::eax, 5); }, {0xB8, 5, 0, 0, 0}, "mov eax, 5"},
      {[](CodeBuffer& c) { mov_reg_imm(c, Reg::r8d, -1); }, {0x41, 0xB8, 0xFF, 0xFF, 0xFF, 0xFF}, "mov r8d, -1"},
      {[](CodeBuffer& c) { mov_reg_var(c, Reg::ecx, 768); }, {0x8B, 0x8B, 0, 3, 0, 0}, "mov ecx, [rbx + 768]"},
      {[](CodeBuffer& c) { mov_reg_var(c, Reg::r8d, 4); }, {0x44, 0x8B, 0x43, 4}, "mov r8d, [rbx + 4]"},
      // A displacement that fits a signed byte takes one byte, any other four.
      {[](CodeBuffer& c) { mov_reg_var(c, Reg::eax, 127); }, {0x8B, 0x43, 0x7F}, "mov eax, [rbx + 127]"},
      {[](CodeBuffer& c) { mov_reg_var(c, Reg::eax, 128); }, {0x8B, 0x83, 0x80, 0, 0, 0}, "mov eax, [rbx + 128]"},
      {[](CodeBuffer& c) { mov_reg_var(c, Reg::eax, -129); }, {0x8B, 0x83, 0x7F, 0xFF, 0xFF, 0xFF}, "mov eax, [rbx + -129]"},
      {[](CodeBuffer& c) { mov_reg_abs(c, Reg::edx, 0x12345678); },
       {0x8B, 0x14, 0x25, 0x78, 0x56, 0x34, 0x12},
       "mov edx, [0x12345678]"},
      {[](CodeBuffer& c) { mov_reg_abs(c, Reg::r8d, 0x20); }, {0x44, 0x8B, 0x04, 0x25, 0x20, 0, 0, 0}, "mov r8d, [0x00000020]"},
      {[](CodeBuffer& c) { lea_reg_record(c, Reg::edi, -8); }, {0x8D, 0x7B, 0xF8}, "lea edi, [rbx + -8]"},
      {[](CodeBuffer& c) { lea_reg_record(c, Reg::edi, -128); }, {0x8D, 0x7B, 0x80}, "lea edi, [rbx + -128]"},
      {[](CodeBuffer& c) { lea_reg_record(c, Reg::esi, 3072); }, {0x8D, 0xB3, 0, 0x0C, 0, 0}, "lea esi, [rbx + 3072]"},
      {[](CodeBuffer& c) { mov_reg_reg(c, Reg::edi, Reg::eax); }, {0x89, 0xC7}, "mov edi, eax"},
      {[](CodeBuffer& c) { mov_reg_reg(c, Reg::eax, Reg::esi); }, {0x89, 0xF0}, "mov eax, esi"},
      {[](CodeBuffer& c) { mov_reg_reg(c, Reg::r8d, Reg::eax); }, {0x41, 0x89, 0xC0}, "mov r8d, eax"},
      {[](CodeBuffer& c) { mov_reg_reg(c, Reg::eax, Reg::r8d); }, {0x44, 0x89, 0xC0}, "mov eax, r8d"},
      {[](CodeBuffer& c) { neg_reg(c, Reg::eax); }, {0xF7, 0xD8}, "neg eax"},
      {[](CodeBuffer& c) { neg_reg(c, Reg::r8d); }, {0x41, 0xF7, 0xD8}, "neg r8d"},
      {[](CodeBuffer& c) { mov_var_eax(c, 8); }, {0x89, 0x43, 8}, "mov [rbx + 8], eax"},
      {[](CodeBuffer& c) { mov_var_eax(c, 1020); }, {0x89, 0x83, 0xFC, 3, 0, 0}, "mov [rbx + 1020], eax"},
      {[](CodeBuffer& c) { add_var_eax(c, 12); }, {0x01, 0x43, 12}, "add [rbx + 12], eax"},
      {[](CodeBuffer& c) { add_var_eax(c, 1000); }, {0x01, 0x83, 0xE8, 3, 0, 0}, "add [rbx + 1000], eax"},
      {[](CodeBuffer& c) { movsxd_rsi_esi(c); }, {0x48, 0x63, 0xF6}, "movsxd rsi, esi"},
      {[](CodeBuffer& c) { mov_abs_eax(c, 0x2000); }, {0x89, 0x04, 0x25, 0, 0x20, 0, 0}, "mov [0x00002000], eax"},
      {[](CodeBuffer& c) { call_abs(c, 0x3000); }, {0xFF, 0x14, 0x25, 0, 0x30, 0, 0}, "call [0x00003000]"},
      {[](CodeBuffer& c) { ret(c); }, {0xC3}, "ret"},
      {[](CodeBuffer& c) { test_eax_eax(c); }, {0x85, 0xC0}, "test eax, eax"},
      {[](CodeBuffer& c) { test_ecx_ecx(c); }, {0x85, 0xC9}, "test ecx, ecx"},
      {[](CodeBuffer& c) { test_eax_imm(c, 1023); }, {0xA9, 0xFF, 3, 0, 0}, "test eax, 1023"},
      {[](CodeBuffer& c) { xor_eax_eax(c); }, {0x31, 0xC0}, "xor eax, eax"},
      {[](CodeBuffer& c) { mov_eax_rax_disp(c, 0x100); }, {0x8B, 0x80, 0, 1, 0, 0}, "mov eax, [rax + 0x00000100]"},
      {[](CodeBuffer& c) { mov_rax_disp_esi(c, 0x100); }, {0x89, 0xB0, 0, 1, 0, 0}, "mov [rax + 0x00000100], esi"},
      {[](CodeBuffer& c) { add_esi_rax_disp(c, 0x100); }, {0x03, 0xB0, 0, 1, 0, 0}, "add esi, [rax + 0x00000100]"},
      {[](CodeBuffer& c) { lea_eax_rdi_disp(c, -0x100); }, {0x8D, 0x87, 0, 0xFF, 0xFF, 0xFF}, "lea eax, [rdi + -256]"},
      {[](CodeBuffer& c) { cmp_ecx_imm8(c, -1); }, {0x83, 0xF9, 0xFF}, "cmp ecx, -1"},
      {[](CodeBuffer& c) { jz_rel32(c); }, {0x0F, 0x84, 0, 0, 0, 0}, "jz (forward)"},
      {[](CodeBuffer& c) { jcc_rel32(c, Cond::l); }, {0x0F, 0x8C, 0, 0, 0, 0}, "jl (forward)"},
      {[](CodeBuffer& c) { jmp_rel32(c); }, {0xE9, 0, 0, 0, 0}, "jmp (resolved later)"},
      {[](CodeBuffer& c) { jcc_rel8(c, Cond::ae); }, {0x73, 0}, "jae (short)"},
      {[](CodeBuffer& c) { jmp_rel8(c); }, {0xEB, 0}, "jmp (short)"},
      // A value that fits a signed byte takes the 83 /digit form.
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::sub, 7); }, {0x83, 0xE8, 7}, "sub eax, 7"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::cmp, -2); }, {0x83, 0xF8, 0xFE}, "cmp eax, -2"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::add, 127); }, {0x83, 0xC0, 0x7F}, "add eax, 127"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::or_, -128); }, {0x83, 0xC8, 0x80}, "or eax, -128"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::and_, 1); }, {0x83, 0xE0, 1}, "and eax, 1"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::xor_, -1); }, {0x83, 0xF0, 0xFF}, "xor eax, -1"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::add, 128); }, {0x05, 0x80, 0, 0, 0}, "add eax, 128"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::cmp, -129); }, {0x3D, 0x7F, 0xFF, 0xFF, 0xFF}, "cmp eax, -129"},
      {[](CodeBuffer& c) { alu_eax_imm(c, Alu::sub, 5120000); }, {0x2D, 0x00, 0x20, 0x4E, 0x00}, "sub eax, 5120000"},
      {[](CodeBuffer& c) { alu_eax_var(c, Alu::and_, 12); }, {0x23, 0x43, 12}, "and eax, [rbx + 12]"},
      {[](CodeBuffer& c) { alu_eax_var(c, Alu::cmp, 1004); }, {0x3B, 0x83, 0xEC, 3, 0, 0}, "cmp eax, [rbx + 1004]"},
      {[](CodeBuffer& c) { alu_eax_abs(c, Alu::xor_, 0x4000); },
       {0x33, 0x04, 0x25, 0, 0x40, 0, 0},
       "xor eax, [0x00004000]"},
      {[](CodeBuffer& c) { alu_eax_ecx(c, Alu::or_); }, {0x0B, 0xC1}, "or eax, ecx"},
      {[](CodeBuffer& c) { alu_eax_ecx(c, Alu::add); }, {0x03, 0xC1}, "add eax, ecx"},
      {[](CodeBuffer& c) { imul_eax_imm(c, 3); }, {0x6B, 0xC0, 3}, "imul eax, eax, 3"},
      {[](CodeBuffer& c) { imul_eax_imm(c, 1000); }, {0x69, 0xC0, 0xE8, 3, 0, 0}, "imul eax, eax, 1000"},
      {[](CodeBuffer& c) { imul_eax_var(c, 16); }, {0x0F, 0xAF, 0x43, 16}, "imul eax, [rbx + 16]"},
      {[](CodeBuffer& c) { imul_eax_var(c, 1008); }, {0x0F, 0xAF, 0x83, 0xF0, 3, 0, 0}, "imul eax, [rbx + 1008]"},
      {[](CodeBuffer& c) { imul_eax_abs(c, 0x5000); },
       {0x0F, 0xAF, 0x04, 0x25, 0, 0x50, 0, 0},
       "imul eax, [0x00005000]"},
      {[](CodeBuffer& c) { setcc_al(c, Cond::g); }, {0x0F, 0x9F, 0xC0}, "setg al"},
      {[](CodeBuffer& c) { setcc_al(c, Cond::e); }, {0x0F, 0x94, 0xC0}, "sete al"},
      {[](CodeBuffer& c) { movzx_eax_al(c); }, {0x0F, 0xB6, 0xC0}, "movzx eax, al"},
      {[](CodeBuffer& c) { cdq(c); }, {0x99}, "cdq"},
      {[](CodeBuffer& c) { idiv_ecx(c); }, {0xF7, 0xF9}, "idiv ecx"},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.text);
    Buffer b;
    e.emit(b.code);
    EXPECT_EQ(b.bytes(), e.bytes);
    EXPECT_EQ(listed_text(b.listing), e.text);
    EXPECT_EQ(b.listing.substr(0, 12), "  00001000  ") << "the address comes first";
  }
}

TEST(X64Emitter, ShortJumpsReachOnlyWhatFitsInOneByte) {
  const struct {
    uint32_t target;
    bool kept;
    uint8_t rel;
  } cases[] = {
      {2 + 127, true, 0x7F}, {2 + 128, false, 0}, {0, true, 0xFE}, {2, true, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.target);
    Buffer b;
    const uint32_t field = jmp_rel8(b.code);
    ASSERT_EQ(field, 1u);
    EXPECT_EQ(patch_rel8(b.code, field, t.target), t.kept);
    EXPECT_EQ(b.code.full, !t.kept) << "a jump that cannot reach fails the brain like code that does not fit";
    EXPECT_EQ(b.mem[field], t.rel);
  }
  Buffer far_back;
  for (int i = 0; i < 130; ++i) ret(far_back.code);
  const uint32_t field = jcc_rel8(far_back.code, Cond::e);
  EXPECT_FALSE(patch_rel8(far_back.code, field, 0)) << "132 bytes back";
}

TEST(X64Emitter, TheListingNamesTheStartOfEachPatchedJump) {
  Buffer b;
  ret(b.code);
  const uint32_t jz = jz_rel32(b.code);  // 0F 84 at offset 1
  const uint32_t jmp = jmp_rel32(b.code);  // E9 at offset 7
  b.listing.clear();
  patch_rel32(b.code, jz, 12);
  patch_rel32(b.code, jmp, 0);
  EXPECT_EQ(b.listing, "  ; jump at 00001001 goes to 0000100C\n  ; jump at 00001007 goes to 00001000\n");
  EXPECT_EQ(b.mem[jz], 12 - (jz + 4));
  EXPECT_EQ(b.mem[jmp], uint8_t(0 - (jmp + 4)));
}

TEST(X64Emitter, AFullBufferTakesNothingMore) {
  Buffer b(6);
  mov_reg_imm(b.code, Reg::eax, 1);  // five bytes
  EXPECT_FALSE(b.code.full);
  mov_reg_var(b.code, Reg::eax, 0);  // six more do not fit
  EXPECT_TRUE(b.code.full);
  ret(b.code);  // nor does anything after
  EXPECT_EQ(b.code.pos, 5u);
  EXPECT_EQ(b.mem[5], 0);
}

}  // namespace
