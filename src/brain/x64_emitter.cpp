// The x86-64 encodings of brain code, one function per encoding, each
// commented with its mnemonic and bytes. Depends on nothing but the C++
// library; the compiler owns the buffer's memory and its protection.
#include "brain/x64_emitter_local.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace x64 {
namespace {

const char* reg_name(Reg r) {
  switch (r) {
    case Reg::eax: return "eax";
    case Reg::ecx: return "ecx";
    case Reg::edx: return "edx";
    case Reg::ebx: return "ebx";
    case Reg::esi: return "esi";
    case Reg::edi: return "edi";
    case Reg::r8d: return "r8d";
  }
  return "?";
}

const char* alu_name(Alu op) {
  switch (op) {
    case Alu::add: return "add";
    case Alu::or_: return "or";
    case Alu::and_: return "and";
    case Alu::sub: return "sub";
    case Alu::xor_: return "xor";
    case Alu::cmp: return "cmp";
  }
  return "?";
}

const char* cond_name(Cond cc) {
  switch (cc) {
    case Cond::ae: return "ae";
    case Cond::e: return "e";
    case Cond::ne: return "ne";
    case Cond::l: return "l";
    case Cond::ge: return "ge";
    case Cond::le: return "le";
    case Cond::g: return "g";
  }
  return "?";
}

// A small instruction being assembled.
struct Insn {
  uint8_t b[16];
  uint32_t n = 0;
  void byte(uint8_t v) { b[n++] = v; }
  void dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) b[n++] = uint8_t(v >> (8 * i));
  }
};

// Register number inside ModRM and opcodes (low three bits), and whether the
// register needs a REX bit.
uint8_t low3(Reg r) { return uint8_t(uint8_t(r) & 7); }
bool extended(Reg r) { return uint8_t(r) >= 8; }

// The REX prefix 0100 0RXB when the register of the ModRM reg field (R) or of
// the r/m field or opcode (B) is r8d; nothing otherwise.
void rex(Insn& in, Reg reg, Reg rm) {
  if (extended(reg) || extended(rm)) in.byte(uint8_t(0x40 | (extended(reg) ? 4 : 0) | (extended(rm) ? 1 : 0)));
}

// The ModRM byte: mod (2 bits), reg or opcode extension (3), r/m (3).
uint8_t modrm(uint8_t mod, uint8_t reg, uint8_t rm) { return uint8_t(mod << 6 | (reg & 7) << 3 | (rm & 7)); }

// The three memory operands of brain code and the register operand, after
// the opcode; reg is the ModRM reg field (a register or an opcode extension).
constexpr uint8_t kRmRax = 0, kRmRbx = 3, kRmSib = 4;
// [rbx + disp]: ModRM mod 01 and one displacement byte when disp fits a
// signed byte (the record's first words), mod 10 and four bytes otherwise.
void operand_rbx(Insn& in, uint8_t reg, int32_t disp) {
  if (disp >= -128 && disp <= 127) {
    in.byte(modrm(1, reg, kRmRbx));
    in.byte(uint8_t(disp));
    return;
  }
  in.byte(modrm(2, reg, kRmRbx));
  in.dword(uint32_t(disp));
}
void operand_rax(Insn& in, uint8_t reg, int32_t disp) {  // [rax + disp32]
  in.byte(modrm(2, reg, kRmRax));
  in.dword(uint32_t(disp));
}
void operand_abs(Insn& in, uint8_t reg, uint32_t addr) {  // [disp32]: SIB 25, no base, no index
  in.byte(modrm(0, reg, kRmSib));
  in.byte(0x25);
  in.dword(addr);
}
void operand_reg(Insn& in, uint8_t reg, uint8_t rm) { in.byte(modrm(3, reg, rm)); }
void operand_rdi(Insn& in, uint8_t reg, int32_t disp) {  // [rdi + disp32]
  in.byte(modrm(2, reg, uint8_t(Reg::edi)));
  in.dword(uint32_t(disp));
}

// Writes one instruction, or marks the buffer full and writes nothing.
void emit(CodeBuffer& c, const Insn& in, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void emit(CodeBuffer& c, const Insn& in, const char* fmt, ...) {
  if (c.full || c.pos > c.limit || c.limit - c.pos < in.n) {
    c.full = true;
    return;
  }
  if (c.listing) {
    char text[96];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    char line[192];
    int k = std::snprintf(line, sizeof line, "  %08X  ", c.base_addr + c.pos);
    for (uint32_t i = 0; i < in.n && k < 120; ++i) k += std::snprintf(line + k, sizeof line - size_t(k), "%02X ", in.b[i]);
    while (k < 60) line[k++] = ' ';
    line[k] = 0;
    *c.listing += line;
    *c.listing += text;
    *c.listing += '\n';
  }
  std::memcpy(c.base + c.pos, in.b, in.n);
  c.pos += in.n;
}

}  // namespace

// mov r32, imm32: B8+r id (r8d: 41 B8 id)
void mov_reg_imm(CodeBuffer& c, Reg r, int32_t v) {
  Insn in;
  rex(in, Reg::eax, r);
  in.byte(uint8_t(0xB8 + low3(r)));
  in.dword(uint32_t(v));
  emit(c, in, "mov %s, %d", reg_name(r), v);
}

// mov r32, [rbx + disp]: 8B /r, ModRM 01 or 10 reg 011 (r8d: 44 8B ...)
void mov_reg_var(CodeBuffer& c, Reg r, int32_t offset) {
  Insn in;
  rex(in, r, Reg::eax);
  in.byte(0x8B);
  operand_rbx(in, low3(r), offset);
  emit(c, in, "mov %s, [rbx + %d]", reg_name(r), offset);
}

// mov r32, [disp32]: 8B /r, ModRM 00 reg 100, SIB 25 (no base, no index)
void mov_reg_abs(CodeBuffer& c, Reg r, uint32_t addr) {
  Insn in;
  rex(in, r, Reg::eax);
  in.byte(0x8B);
  operand_abs(in, low3(r), addr);
  emit(c, in, "mov %s, [0x%08X]", reg_name(r), addr);
}

// lea r32, [rbx + disp]: 8D /r, ModRM 01 or 10 reg 011; the low 32 bits of the
// record address plus the offset, that is an element reference.
void lea_reg_record(CodeBuffer& c, Reg r, int32_t offset) {
  Insn in;
  rex(in, r, Reg::eax);
  in.byte(0x8D);
  operand_rbx(in, low3(r), offset);
  emit(c, in, "lea %s, [rbx + %d]", reg_name(r), offset);
}

// mov r32, r32: 89 /r, ModRM 11 from to (REX.R / REX.B for r8d)
void mov_reg_reg(CodeBuffer& c, Reg to, Reg from) {
  Insn in;
  rex(in, from, to);
  in.byte(0x89);
  operand_reg(in, low3(from), low3(to));
  emit(c, in, "mov %s, %s", reg_name(to), reg_name(from));
}

// neg r32: F7 /3 (r8d: 41 F7 D8)
void neg_reg(CodeBuffer& c, Reg r) {
  Insn in;
  rex(in, Reg::eax, r);
  in.byte(0xF7);
  operand_reg(in, 3, low3(r));
  emit(c, in, "neg %s", reg_name(r));
}

// mov [rbx + disp], eax: 89 43 disp8 or 89 83 disp32
void mov_var_eax(CodeBuffer& c, int32_t offset) {
  Insn in;
  in.byte(0x89);
  operand_rbx(in, low3(Reg::eax), offset);
  emit(c, in, "mov [rbx + %d], eax", offset);
}

// add [rbx + disp], eax: 01 43 disp8 or 01 83 disp32
void add_var_eax(CodeBuffer& c, int32_t offset) {
  Insn in;
  in.byte(0x01);
  operand_rbx(in, low3(Reg::eax), offset);
  emit(c, in, "add [rbx + %d], eax", offset);
}

// mov [disp32], eax: 89 04 25 disp32
void mov_abs_eax(CodeBuffer& c, uint32_t addr) {
  Insn in;
  in.byte(0x89);
  operand_abs(in, low3(Reg::eax), addr);
  emit(c, in, "mov [0x%08X], eax", addr);
}

// call qword [disp32]: FF /2, ModRM 00 010 100, SIB 25
void call_abs(CodeBuffer& c, uint32_t slot_addr) {
  Insn in;
  in.byte(0xFF);
  operand_abs(in, 2, slot_addr);
  emit(c, in, "call [0x%08X]", slot_addr);
}

// ret: C3
void ret(CodeBuffer& c) {
  Insn in;
  in.byte(0xC3);
  emit(c, in, "ret");
}

// cmp dword [disp32], 0: 83 /7 ib, ModRM 00 111 100 with SIB 25 (no base,
// no index): an absolute word compared with 0.
void cmp_abs_zero(CodeBuffer& c, uint32_t addr) {
  Insn in;
  in.byte(0x83);
  in.byte(0x3C);
  in.byte(0x25);
  in.dword(addr);
  in.byte(0x00);
  emit(c, in, "cmp dword [0x%08X], 0", addr);
}

// test eax, eax: 85 C0
void test_eax_eax(CodeBuffer& c) {
  Insn in;
  in.byte(0x85);
  operand_reg(in, low3(Reg::eax), low3(Reg::eax));
  emit(c, in, "test eax, eax");
}

// test ecx, ecx: 85 C9
void test_ecx_ecx(CodeBuffer& c) {
  Insn in;
  in.byte(0x85);
  operand_reg(in, low3(Reg::ecx), low3(Reg::ecx));
  emit(c, in, "test ecx, ecx");
}

// test eax, imm32: A9 id
void test_eax_imm(CodeBuffer& c, int32_t v) {
  Insn in;
  in.byte(0xA9);
  in.dword(uint32_t(v));
  emit(c, in, "test eax, %d", v);
}

// xor eax, eax: 31 C0
void xor_eax_eax(CodeBuffer& c) {
  Insn in;
  in.byte(0x31);
  operand_reg(in, low3(Reg::eax), low3(Reg::eax));
  emit(c, in, "xor eax, eax");
}

// mov eax, [rax + disp32]: 8B 80 disp32
void mov_eax_rax_disp(CodeBuffer& c, int32_t disp) {
  Insn in;
  in.byte(0x8B);
  operand_rax(in, low3(Reg::eax), disp);
  emit(c, in, "mov eax, [rax + 0x%08X]", uint32_t(disp));
}

// lea eax, [rdi + disp32]: 8D 87 disp32
void lea_eax_rdi_disp(CodeBuffer& c, int32_t disp) {
  Insn in;
  in.byte(0x8D);
  operand_rdi(in, low3(Reg::eax), disp);
  emit(c, in, "lea eax, [rdi + %d]", disp);
}

// mov [rax + disp32], esi: 89 B0 disp32
void mov_rax_disp_esi(CodeBuffer& c, int32_t disp) {
  Insn in;
  in.byte(0x89);
  operand_rax(in, low3(Reg::esi), disp);
  emit(c, in, "mov [rax + 0x%08X], esi", uint32_t(disp));
}

// add esi, [rax + disp32]: 03 B0 disp32
void add_esi_rax_disp(CodeBuffer& c, int32_t disp) {
  Insn in;
  in.byte(0x03);
  operand_rax(in, low3(Reg::esi), disp);
  emit(c, in, "add esi, [rax + 0x%08X]", uint32_t(disp));
}

// cmp ecx, imm8: 83 F9 ib
void cmp_ecx_imm8(CodeBuffer& c, int8_t v) {
  Insn in;
  in.byte(0x83);
  operand_reg(in, 7, low3(Reg::ecx));
  in.byte(uint8_t(v));
  emit(c, in, "cmp ecx, %d", v);
}

// jz rel32: 0F 84 cd
uint32_t jz_rel32(CodeBuffer& c) {
  Insn in;
  in.byte(0x0F);
  in.byte(0x84);
  in.dword(0);
  emit(c, in, "jz (forward)");
  return c.pos - 4;
}

// jcc rel32: 0F 80+cc cd
uint32_t jcc_rel32(CodeBuffer& c, Cond cc) {
  Insn in;
  in.byte(0x0F);
  in.byte(uint8_t(0x80 + uint8_t(cc)));
  in.dword(0);
  emit(c, in, "j%s (forward)", cond_name(cc));
  return c.pos - 4;
}

// jmp rel32: E9 cd
uint32_t jmp_rel32(CodeBuffer& c) {
  Insn in;
  in.byte(0xE9);
  in.dword(0);
  emit(c, in, "jmp (resolved later)");
  return c.pos - 4;
}

// jcc rel8: 70+cc cb
uint32_t jcc_rel8(CodeBuffer& c, Cond cc) {
  Insn in;
  in.byte(uint8_t(0x70 + uint8_t(cc)));
  in.byte(0);
  emit(c, in, "j%s (short)", cond_name(cc));
  return c.pos - 1;
}

// jmp rel8: EB cb
uint32_t jmp_rel8(CodeBuffer& c) {
  Insn in;
  in.byte(0xEB);
  in.byte(0);
  emit(c, in, "jmp (short)");
  return c.pos - 1;
}

void patch_rel32(CodeBuffer& c, uint32_t field, uint32_t target) {
  if (c.full || field + 4 > c.limit) return;
  const uint32_t rel = target - (field + 4);
  for (int i = 0; i < 4; ++i) c.base[field + uint32_t(i)] = uint8_t(rel >> (8 * i));
  if (c.listing) {
    // jcc rel32 has the two opcode bytes 0F 8x before its field, jmp one.
    const bool two_bytes = field >= 2 && c.base[field - 2] == 0x0F && (c.base[field - 1] & 0xF0) == 0x80;
    const uint32_t start = field - (two_bytes ? 2 : 1);
    char line[96];
    std::snprintf(line, sizeof line, "  ; jump at %08X goes to %08X\n", c.base_addr + start, c.base_addr + target);
    *c.listing += line;
  }
}

// A short jump reaches -128 to 127 bytes from its end; one that cannot reach
// its target is refused like code that does not fit, so the brain never
// runs a wrong jump.
bool patch_rel8(CodeBuffer& c, uint32_t field, uint32_t target) {
  if (c.full || field + 1 > c.limit) return false;
  const int64_t distance = int64_t(target) - int64_t(field + 1);
  if (distance < -128 || distance > 127) {
    c.full = true;
    return false;
  }
  c.base[field] = uint8_t(int8_t(distance));
  return true;
}

// op eax, imm: 83 /digit ib for a value that fits a signed byte, otherwise
// 05 add, 0D or, 25 and, 2D sub, 35 xor, 3D cmp (the r/m opcode + 2) imm32
void alu_eax_imm(CodeBuffer& c, Alu op, int32_t v) {
  Insn in;
  if (v >= -128 && v <= 127) {
    // 83 /digit ib, the digit being bits 3-5 of the r/m opcode.
    in.byte(0x83);
    in.byte(modrm(3, uint8_t(uint8_t(op) >> 3), low3(Reg::eax)));
    in.byte(uint8_t(v));
  } else {
    in.byte(uint8_t(uint8_t(op) + 2));
    in.dword(uint32_t(v));
  }
  emit(c, in, "%s eax, %d", alu_name(op), v);
}

// op eax, [rbx + disp]: opcode, ModRM 01 or 10 000 011
void alu_eax_var(CodeBuffer& c, Alu op, int32_t offset) {
  Insn in;
  in.byte(uint8_t(op));
  operand_rbx(in, low3(Reg::eax), offset);
  emit(c, in, "%s eax, [rbx + %d]", alu_name(op), offset);
}

// op eax, [disp32]: opcode, ModRM 00 000 100, SIB 25
void alu_eax_abs(CodeBuffer& c, Alu op, uint32_t addr) {
  Insn in;
  in.byte(uint8_t(op));
  operand_abs(in, low3(Reg::eax), addr);
  emit(c, in, "%s eax, [0x%08X]", alu_name(op), addr);
}

// op eax, ecx: opcode, ModRM 11 000 001
void alu_eax_ecx(CodeBuffer& c, Alu op) {
  Insn in;
  in.byte(uint8_t(op));
  operand_reg(in, low3(Reg::eax), low3(Reg::ecx));
  emit(c, in, "%s eax, ecx", alu_name(op));
}

// imul eax, eax, imm: 6B C0 ib for a value that fits a signed byte, else
// 69 C0 id
void imul_eax_imm(CodeBuffer& c, int32_t v) {
  Insn in;
  const bool small = v >= -128 && v <= 127;
  in.byte(small ? 0x6B : 0x69);
  operand_reg(in, low3(Reg::eax), low3(Reg::eax));
  if (small) in.byte(uint8_t(v));
  else in.dword(uint32_t(v));
  emit(c, in, "imul eax, eax, %d", v);
}

// imul eax, [rbx + disp]: 0F AF 43 disp8 or 0F AF 83 disp32
void imul_eax_var(CodeBuffer& c, int32_t offset) {
  Insn in;
  in.byte(0x0F);
  in.byte(0xAF);
  operand_rbx(in, low3(Reg::eax), offset);
  emit(c, in, "imul eax, [rbx + %d]", offset);
}

// imul eax, [disp32]: 0F AF 04 25 disp32
void imul_eax_abs(CodeBuffer& c, uint32_t addr) {
  Insn in;
  in.byte(0x0F);
  in.byte(0xAF);
  operand_abs(in, low3(Reg::eax), addr);
  emit(c, in, "imul eax, [0x%08X]", addr);
}

// setcc al: 0F 90+cc C0
void setcc_al(CodeBuffer& c, Cond cc) {
  Insn in;
  in.byte(0x0F);
  in.byte(uint8_t(0x90 + uint8_t(cc)));
  operand_reg(in, 0, low3(Reg::eax));
  emit(c, in, "set%s al", cond_name(cc));
}

// movzx eax, al: 0F B6 C0
void movzx_eax_al(CodeBuffer& c) {
  Insn in;
  in.byte(0x0F);
  in.byte(0xB6);
  operand_reg(in, low3(Reg::eax), low3(Reg::eax));
  emit(c, in, "movzx eax, al");
}

// cdq: 99
void cdq(CodeBuffer& c) {
  Insn in;
  in.byte(0x99);
  emit(c, in, "cdq");
}

// idiv ecx: F7 F9
void idiv_ecx(CodeBuffer& c) {
  Insn in;
  in.byte(0xF7);
  operand_reg(in, 7, low3(Reg::ecx));
  emit(c, in, "idiv ecx");
}

//       test ecx, ecx
//       jz   zero
//       cmp  ecx, -1
//       jne  quotient
//       neg  eax            ; x / -1, wrapping for INT_MIN
//       jmp  done
// quotient:
//       cdq
//       idiv ecx
//       jmp  done
// zero: mov  eax, 2147483647
// done:
void divide_eax_by_ecx(CodeBuffer& c) {
  test_ecx_ecx(c);
  const uint32_t to_zero = jcc_rel8(c, Cond::e);
  cmp_ecx_imm8(c, -1);
  const uint32_t to_quotient = jcc_rel8(c, Cond::ne);
  neg_reg(c, Reg::eax);
  const uint32_t done1 = jmp_rel8(c);
  patch_rel8(c, to_quotient, c.pos);
  cdq(c);
  idiv_ecx(c);
  const uint32_t done2 = jmp_rel8(c);
  patch_rel8(c, to_zero, c.pos);
  mov_reg_imm(c, Reg::eax, INT32_MAX);
  patch_rel8(c, done1, c.pos);
  patch_rel8(c, done2, c.pos);
}

// movsxd rsi, esi: 48 63 F6
void movsxd_rsi_esi(CodeBuffer& c) {
  Insn in;
  in.byte(0x48);
  in.byte(0x63);
  operand_reg(in, low3(Reg::esi), low3(Reg::esi));
  emit(c, in, "movsxd rsi, esi");
}

namespace {

// A 64-bit instruction of fixed bytes.
void emit_fixed(CodeBuffer& c, std::initializer_list<uint8_t> bytes, const char* text) {
  Insn in;
  for (const uint8_t b : bytes) in.byte(b);
  emit(c, in, "%s", text);
}

}  // namespace

void scale_var_by_rsi_512(CodeBuffer& c, int32_t offset) {
  {
    Insn in;  // movsxd rax, [rbx + disp]: 48 63 43 disp8 or 48 63 83 disp32
    in.byte(0x48);
    in.byte(0x63);
    operand_rbx(in, low3(Reg::eax), offset);
    emit(c, in, "movsxd rax, [rbx + %d]", offset);
  }
  emit_fixed(c, {0x48, 0x0F, 0xAF, 0xC6}, "imul rax, rsi");
  // Towards zero: a negative product gains 511 before the shift.
  emit_fixed(c, {0x48, 0x89, 0xC2}, "mov rdx, rax");
  emit_fixed(c, {0x48, 0xC1, 0xFA, 0x3F}, "sar rdx, 63");
  emit_fixed(c, {0x81, 0xE2, 0xFF, 0x01, 0x00, 0x00}, "and edx, 511");
  emit_fixed(c, {0x48, 0x01, 0xD0}, "add rax, rdx");
  emit_fixed(c, {0x48, 0xC1, 0xF8, 0x09}, "sar rax, 9");
  mov_var_eax(c, offset);
}

void record_word_checked(CodeBuffer& c, WordOp op, uint32_t records_addr, uint32_t record_size,
                         uint32_t records_bytes, int32_t word) {
  const int32_t disp = int32_t(records_addr + uint32_t(word));
  lea_eax_rdi_disp(c, int32_t(0u - records_addr));
  // Inside and on a record's start: no bit at or above records_bytes and none
  // below record_size, one test for both.
  test_eax_imm(c, int32_t(~(records_bytes - 1) | (record_size - 1)));
  const uint32_t outside = jcc_rel8(c, Cond::ne);
  switch (op) {
    case WordOp::get: mov_eax_rax_disp(c, disp); break;
    case WordOp::set:
      mov_rax_disp_esi(c, disp);
      mov_reg_reg(c, Reg::eax, Reg::esi);
      break;
    case WordOp::add:
      add_esi_rax_disp(c, disp);
      mov_rax_disp_esi(c, disp);
      mov_reg_reg(c, Reg::eax, Reg::esi);
      break;
  }
  const uint32_t done = jmp_rel8(c);
  patch_rel8(c, outside, c.pos);
  xor_eax_eax(c);
  patch_rel8(c, done, c.pos);
}

void listing_note(CodeBuffer& c, const std::string& text) {
  if (!c.listing) return;
  *c.listing += text;
  *c.listing += '\n';
}

}  // namespace x64
