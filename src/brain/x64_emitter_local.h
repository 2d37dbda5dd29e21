// The x86-64 encodings the brain compiler emits, one function per encoding.
// Register roles in brain code:
//   rbx   the current element's runtime record (callee-saved: survives calls)
//   eax   the value of every expression and routine call
//   edi, esi, edx, ecx, r8d   arguments 1 to 5 of a routine call
//   ecx   scratch of divisions and negated right operands
// Temporaries are addressed absolutely ([disp32] through a SIB byte, never
// RIP-relative), variables as [rbx + offset] (a one-byte displacement where
// the offset fits one). Brain code pushes nothing.
// Depends on nothing but the C++ library.
#pragma once
#include <cstdint>
#include <string>

namespace x64 {

// 32-bit registers by their encoding number; r8d needs a REX prefix.
enum class Reg : uint8_t { eax = 0, ecx = 1, edx = 2, ebx = 3, esi = 6, edi = 7, r8d = 8 };

// Two-operand ALU forms on eax, by the opcode of their "op eax, r/m32" form.
enum class Alu : uint8_t { add = 0x03, or_ = 0x0B, and_ = 0x23, sub = 0x2B, xor_ = 0x33, cmp = 0x3B };

// Condition codes of setcc / jcc.
enum class Cond : uint8_t { ae = 0x3, e = 0x4, ne = 0x5, l = 0xC, ge = 0xD, le = 0xE, g = 0xF };

struct CodeBuffer {
  uint8_t* base = nullptr;     // first byte of the code area
  uint32_t base_addr = 0;      // its arena address
  uint32_t pos = 0;            // emit position, from base
  uint32_t limit = 0;          // emission never passes this offset
  bool full = false;           // an emission did not fit; nothing was written
  std::string* listing = nullptr;  // debug listing, when set
};

void mov_reg_imm(CodeBuffer& c, Reg r, int32_t v);            // mov r32, imm32
void mov_reg_var(CodeBuffer& c, Reg r, int32_t offset);       // mov r32, [rbx + disp]
void mov_reg_abs(CodeBuffer& c, Reg r, uint32_t addr);        // mov r32, [disp32]
void lea_reg_record(CodeBuffer& c, Reg r, int32_t offset);    // lea r32, [rbx + disp]
void mov_reg_reg(CodeBuffer& c, Reg to, Reg from);            // mov r32, r32
void neg_reg(CodeBuffer& c, Reg r);                           // neg r32
void mov_var_eax(CodeBuffer& c, int32_t offset);              // mov [rbx + disp], eax
void add_var_eax(CodeBuffer& c, int32_t offset);              // add [rbx + disp], eax
void mov_abs_eax(CodeBuffer& c, uint32_t addr);               // mov [disp32], eax
void call_abs(CodeBuffer& c, uint32_t slot_addr);             // call qword [disp32]
void ret(CodeBuffer& c);                                      // ret
void test_eax_eax(CodeBuffer& c);                             // test eax, eax
void cmp_abs_zero(CodeBuffer& c, uint32_t addr);              // cmp dword [disp32], 0
void test_ecx_ecx(CodeBuffer& c);                             // test ecx, ecx
void test_eax_imm(CodeBuffer& c, int32_t v);                  // test eax, imm32
void xor_eax_eax(CodeBuffer& c);                              // xor eax, eax
void mov_eax_rax_disp(CodeBuffer& c, int32_t disp);           // mov eax, [rax + disp32]
void mov_rax_disp_esi(CodeBuffer& c, int32_t disp);           // mov [rax + disp32], esi
void add_esi_rax_disp(CodeBuffer& c, int32_t disp);           // add esi, [rax + disp32]
void lea_eax_rdi_disp(CodeBuffer& c, int32_t disp);           // lea eax, [rdi + disp32]
void cmp_ecx_imm8(CodeBuffer& c, int8_t v);                   // cmp ecx, imm8
// Jumps return the offset of their displacement field for a later patch.
uint32_t jz_rel32(CodeBuffer& c);                             // jz rel32
uint32_t jcc_rel32(CodeBuffer& c, Cond cc);                   // jcc rel32
uint32_t jmp_rel32(CodeBuffer& c);                            // jmp rel32
uint32_t jcc_rel8(CodeBuffer& c, Cond cc);                    // jcc rel8
uint32_t jmp_rel8(CodeBuffer& c);                             // jmp rel8
// Points a displacement field at an offset of the code area. A short jump
// whose target lies beyond -128..127 bytes is refused: the buffer is marked
// full and the result is false.
void patch_rel32(CodeBuffer& c, uint32_t field, uint32_t target);
bool patch_rel8(CodeBuffer& c, uint32_t field, uint32_t target);
void alu_eax_imm(CodeBuffer& c, Alu op, int32_t v);           // op eax, imm8 or imm32
void alu_eax_var(CodeBuffer& c, Alu op, int32_t offset);      // op eax, [rbx + disp]
void alu_eax_abs(CodeBuffer& c, Alu op, uint32_t addr);       // op eax, [disp32]
void alu_eax_ecx(CodeBuffer& c, Alu op);                      // op eax, ecx
void imul_eax_imm(CodeBuffer& c, int32_t v);                  // imul eax, eax, imm8 or imm32
void imul_eax_var(CodeBuffer& c, int32_t offset);             // imul eax, [rbx + disp]
void imul_eax_abs(CodeBuffer& c, uint32_t addr);              // imul eax, [disp32]
void setcc_al(CodeBuffer& c, Cond cc);                        // setcc al
void movzx_eax_al(CodeBuffer& c);                             // movzx eax, al
void cdq(CodeBuffer& c);                                      // cdq
void idiv_ecx(CodeBuffer& c);                                 // idiv ecx

// eax := eax / ecx as the instruction divide gives it: 2,147,483,647 for a
// zero divisor, the wrapped negation for -1 (so INT_MIN / -1 cannot trap),
// otherwise the quotient truncated towards zero.
void divide_eax_by_ecx(CodeBuffer& c);

void movsxd_rsi_esi(CodeBuffer& c);                           // movsxd rsi, esi

// [rbx + offset] := the low word of [rbx + offset] x rsi / 512, the 64-bit
// product divided with truncation towards zero (rax and rdx are scratch):
//       movsxd rax, [rbx + offset]
//       imul rax, rsi
//       mov  rdx, rax
//       sar  rdx, 63
//       and  edx, 511
//       add  rax, rdx
//       sar  rax, 9
//       mov  [rbx + offset], eax
void scale_var_by_rsi_512(CodeBuffer& c, int32_t offset);

// What a record-word instruction does with word w of its element's record:
// get gives w; set stores esi and gives it; add adds esi (wrapping) and gives
// the sum.
enum class WordOp : uint8_t { get, set, add };

// A record-word instruction on the element reference in edi, compiled in
// place of its routine call with the same result: eax := the word's new value
// (or the word for get) when edi is the address of one of the records, which
// lie at records_addr, record_size bytes apart, records_bytes in all;
// otherwise eax := 0 and nothing is written.
//       lea  eax, [rdi - records_addr]
//       test eax, ~(records_bytes - 1) | (record_size - 1)
//       jnz  zero
//       (get) mov eax, [rax + records_addr + word]
//       (set) mov [rax + records_addr + word], esi; mov eax, esi
//       (add) add esi, [rax + ...]; mov [rax + ...], esi; mov eax, esi
//       jmp  done
// zero: xor  eax, eax
// done:
// records_addr + records_bytes must stay below 2 GiB (the displacement is
// sign-extended), and record_size and records_bytes must be powers of two.
void record_word_checked(CodeBuffer& c, WordOp op, uint32_t records_addr, uint32_t record_size,
                         uint32_t records_bytes, int32_t word);

// A comment line in the debug listing.
void listing_note(CodeBuffer& c, const std::string& text);

}  // namespace x64
