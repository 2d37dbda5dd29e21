// Faults while saving, made in a child process so that the test program
// itself is untouched: a full disk (no file may grow past two bytes; the
// write fails as it does when the disk is full) and a rename that fails
// (every rename gives EXDEV, as one across file systems would).
#pragma once
#include <functional>
#include <string>

namespace test_support {

enum class WriteFault { full_disk, failed_rename };
inline constexpr WriteFault kWriteFaults[] = {WriteFault::full_disk, WriteFault::failed_rename};
const char* write_fault_name(WriteFault fault);

struct FaultRun {
  bool exited = false;  // the child ended by itself, not by a signal
  int code = -1;        // its exit code: 0 when body returned true
  std::string output;   // what it wrote to its standard error
};

// Runs body in a child process under the fault; the child's standard error
// (where a windowless run writes every message box) comes back in output.
FaultRun run_with_write_fault(WriteFault fault, const std::function<bool()>& body);

}  // namespace test_support
