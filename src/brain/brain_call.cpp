// The one way into compiled brain code: a trampoline that saves the
// callee-saved registers, puts the current element's record in rbx and calls
// the brain with rsp 16-byte aligned at every call the brain makes (brain
// code pushes nothing, so its own calls see the alignment set here).
// Depends on core (arena, element records) and the compiler's entry list.
#include <cstdint>

#include "brain/brain.h"
#include "core/arena.h"

// int32_t glimmer_brain_enter(void* record, const void* code)
//   On entry rsp = 8 (mod 16). Six pushes keep it at 8 (mod 16), so inside the
//   brain (after the call pushed its return address) rsp = 0 (mod 16): every
//   "call [slot]" of the brain is made with the alignment routines expect.
asm(R"(
    .text
    .p2align 4
    .globl glimmer_brain_enter
    .type glimmer_brain_enter, @function
glimmer_brain_enter:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    mov %rdi, %rbx
    call *%rsi
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size glimmer_brain_enter, .-glimmer_brain_enter
)");

extern "C" int32_t glimmer_brain_enter(void* record, const void* code);

int32_t brain_call(ElementState* e, uint32_t entry) {
  if (!e || element_index_of(arena_addr(e)) < 0) return 0;
  if (!brain_entry_valid(entry)) return 0;
  return glimmer_brain_enter(e, arena_ptr<const uint8_t>(entry));
}
