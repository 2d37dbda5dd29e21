// The one way into compiled brain code: a trampoline that saves the
// callee-saved registers, puts the current element's record in rbx and calls
// the brain with rsp 16-byte aligned at every call the brain makes (brain
// code pushes nothing, so its own calls see the alignment set here).
// Depends on core (arena, element records) and the compiler's entry list.
#include <cstdint>

#include "brain/brain.h"
#include "brain/brain_local.h"
#include "brain_runtime_local.h"
#include "core/arena.h"

// int32_t glimmer_brain_enter(void* record, const void* code)
//   Brain code changes no callee-saved register but rbx (the routines it
//   calls keep the others), so rbx is the one saved. On entry rsp = 8
//   (mod 16); the push and the 8 bytes below it make rsp = 8 (mod 16) at the
//   call, so inside the brain (after the call pushed its return address)
//   rsp = 0 (mod 16): every "call [slot]" of the brain is made with the
//   alignment routines expect.
asm(R"(
    .text
    .p2align 4
    .globl glimmer_brain_enter
    .type glimmer_brain_enter, @function
glimmer_brain_enter:
    push %rbx
    sub $8, %rsp
    mov %rdi, %rbx
    call *%rsi
    add $8, %rsp
    pop %rbx
    ret
    .size glimmer_brain_enter, .-glimmer_brain_enter
)");

int32_t brain_call(ElementState* e, uint32_t entry) {
  // e must be one of the 256 records: compared as addresses, not converted.
  const uintptr_t off = reinterpret_cast<uintptr_t>(e) - reinterpret_cast<uintptr_t>(element_states());
  if (!e || off >= uintptr_t(kElements) * kRecordSize || off % kRecordSize != 0) return 0;
  if (!brain_entry_valid_for(int32_t(off / kRecordSize), entry)) return 0;
  return glimmer_brain_enter(e, arena_ptr<const uint8_t>(entry));
}
