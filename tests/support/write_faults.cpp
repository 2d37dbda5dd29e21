// Faults while saving, in a child process.
#include "support/write_faults.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

namespace test_support {

namespace {

// Every rename of this process fails with EXDEV from now on.
bool refuse_renames() {
  // The first number after each call is how many instructions a match skips: rename 3, renameat 2,
  // renameat2 1, each landing on the last line, which returns EXDEV. Other calls fall through to
  // the ALLOW before it. Call numbers differ between architectures, so on anything but x86-64
  // every call is allowed.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EXDEV & SECCOMP_RET_DATA)),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // Without no_new_privs the kernel refuses a filter from an unprivileged process.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

bool fill_disk() {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = 2;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace

const char* write_fault_name(WriteFault fault) {
  return fault == WriteFault::full_disk ? "a full disk" : "a failed rename";
}

FaultRun run_with_write_fault(WriteFault fault, const std::function<bool()>& body) {
  FaultRun run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  // Text still buffered at the fork could otherwise be written by both processes.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[1]);
    const bool ready = fault == WriteFault::full_disk ? fill_disk() : refuse_renames();
    // Code 3 keeps a fault that could not be set up apart from a body that returned false, which
    // gives 1.
    if (!ready) _exit(3);
    const bool ok = body();
    std::fflush(stderr);
    // _exit skips static destructors, so the child does not delete temporary folders the parent
    // still uses.
    _exit(ok ? 0 : 1);
  }
  // While the parent holds a write end, read never reports the end of the output and the loop
  // below would hang.
  close(pipe_ends[1]);
  if (pid < 0) {
    close(pipe_ends[0]);
    return run;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_ends[0], buf, sizeof buf)) > 0) run.output.append(buf, size_t(n));
  close(pipe_ends[0]);
  int status = 0;
  // Waiting comes after reading: a child with more output than the pipe holds would block and
  // never exit.
  waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace test_support
