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

// int32_t glimmer_brain_run(ElementState* record, int32_t count,
//                           const uint32_t* compiled, uintptr_t code,
//                           const bool* stopped)
//   The brain pass's loop over count records from record on, with the
//   entries the compile gave them from compiled on: each record whose flags
//   have bit 0 set and bit 1 clear and whose entry word is its compiled entry
//   runs (rbx = record, the code at code + entry) and has its run count
//   increased; one that is off is passed over. It returns the number of
//   records left: 0 at the end, when *stopped was found set before a record,
//   or at a record that is to run with any other entry word, which the caller
//   checks in full. The six callee-saved registers it keeps its state in are
//   saved once (brain code keeps them all but rbx); the six pushes leave
//   rsp = 8 (mod 16) at each call, as the trampoline does. While a brain
//   runs, the next record's lines that the loop and brains use most (entry
//   and flags, run count, the position and velocity words, the variables at
//   the record's end) are fetched ahead: the records lie 1 KiB apart, so
//   they all fall in the same few cache sets and each line is otherwise a
//   miss. A fetch ahead never faults, also past the last record.
static_assert(kOffsetBrainEntry == 84 && kOffsetFlags == 88 && kOffsetRunCount == 172 && kRecordSize == 1024,
              "glimmer_brain_run reads these offsets");
static_assert(kFlagOn == 1 && kFlagDisabled == 2, "glimmer_brain_run tests these bits");
asm(R"(
    .text
    .p2align 4
    .globl glimmer_brain_run
    .type glimmer_brain_run, @function
glimmer_brain_run:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    mov %rdi, %r12
    mov %esi, %r13d
    mov %rdx, %r14
    mov %rcx, %r15
    mov %r8, %rbp
    test %r13d, %r13d
    jle 3f
1:
    cmpb $0, (%rbp)
    jne 3f
    mov 88(%r12), %eax
    and $3, %eax
    cmp $1, %eax
    jne 2f
    mov 84(%r12), %eax
    test %eax, %eax
    jz 3f
    cmp (%r14), %eax
    jne 3f
    mov %r12, %rbx
    add %r15, %rax
    # the next record's bytes 64, 128, 0 and 960 on
    prefetcht0 1088(%r12)
    prefetcht0 1152(%r12)
    prefetcht0 1024(%r12)
    prefetcht0 1984(%r12)
    call *%rax
    addl $1, 172(%r12)
2:
    add $1024, %r12
    add $4, %r14
    sub $1, %r13d
    jnz 1b
3:
    mov %r13d, %eax
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size glimmer_brain_run, .-glimmer_brain_run
)");

int32_t brain_call(ElementState* e, uint32_t entry) {
  // e must be one of the 256 records: compared as addresses, not converted.
  const uintptr_t off = reinterpret_cast<uintptr_t>(e) - reinterpret_cast<uintptr_t>(element_states());
  if (!e || off >= uintptr_t(kElements) * kRecordSize || off % kRecordSize != 0) return 0;
  if (!brain_entry_valid_for(int32_t(off / kRecordSize), entry)) return 0;
  return glimmer_brain_enter(e, arena_ptr<const uint8_t>(entry));
}
