// The kit-data writer: builds the kit folder's default files from our own
// code. Each file group registers a writer with KITDATA_WRITER; main runs
// them all in name order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kitdata {

using Bytes = std::vector<uint8_t>;

// The kit folder being written (ends in "/").
const std::string& kit_folder();
// Writes a file below the kit folder, creating its folders; stops the program
// with a message when it cannot.
void write_file(std::string_view relative_path, const Bytes& bytes);
void write_text(std::string_view relative_path, std::string_view text);
void make_folder(std::string_view relative_path);

// Little-endian appends.
void put_u8(Bytes& b, uint32_t v);
void put_u16(Bytes& b, uint32_t v);
void put_u32(Bytes& b, uint32_t v);
void put_f32(Bytes& b, float v);

using WriterFn = void (*)();
struct WriterRegistration {
  WriterRegistration(const char* name, WriterFn fn);
};

}  // namespace kitdata

#define KITDATA_WRITER(name)                                                      \
  static void kitdata_writer_##name();                                            \
  static const ::kitdata::WriterRegistration kitdata_reg_##name(#name, kitdata_writer_##name); \
  static void kitdata_writer_##name()
