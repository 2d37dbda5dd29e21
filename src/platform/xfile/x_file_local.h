// Inside the .x reader: the file header, MSZip inflation and the token stream
// that the text and binary forms share. Used by x_file_reader.cpp only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xfile/x_file.h"

struct XHeader {
  XFormat format = XFormat::text;
  bool compressed = false;
  uint32_t float_bits = 32;
};
constexpr size_t kXHeaderBytes = 16;

// Checks the 16-byte header ("xof 0303txt 0032"); false with a reason when
// it is not a .x header we read.
bool x_header_read(const uint8_t* data, size_t size, XHeader& header, std::string& reason);

// Inflates the MSZip blocks that follow the header of a "tzip"/"bzip" file
// (a 32-bit total size, then blocks of: 16-bit inflated size, 16-bit stored
// size counting the "CK" signature, "CK", raw deflate data whose dictionary
// is the output of the block before it).
bool x_inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason);

enum class XTok : uint8_t {
  end,
  error,
  name,
  string,
  integer,
  real,
  guid,
  obrace,
  cbrace,
  obracket,
  cbracket,
  oparen,
  cparen,
  oangle,
  cangle,
  dot,
  comma,
  semicolon,
  template_kw,
  type_kw,   // a primitive type word of a binary file (WORD, DWORD, FLOAT, ARRAY, ...)
};

struct XGuid {
  uint8_t bytes[16] = {};
};

struct XToken {
  XTok kind = XTok::end;
  std::string_view text;   // a name, a string's contents, a type word
  int64_t integer = 0;     // integer tokens
  double real = 0;         // integer and real tokens
  XGuid guid;
};

// One token at a time over the decoded body of a file. In binary files the
// integer and float lists are handed out one element at a time, so the
// reader sees the same stream for both forms.
struct XLexer {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool binary = false;
  uint32_t float_bits = 32;
  uint32_t line = 1;
  // Binary list in progress: kind of its elements and how many are left.
  XTok list_kind = XTok::end;
  uint32_t list_left = 0;
  bool have_current = false;
  XToken current;
  std::string error;   // set when a token of kind error is handed out
};

void x_lexer_init(XLexer& lex, const uint8_t* data, size_t size, bool binary, uint32_t float_bits);
// The current token (read on demand); stays current until x_next.
const XToken& x_peek(XLexer& lex);
void x_next(XLexer& lex);
// Drops the rest of a binary list in one step (skipping unknown objects).
void x_skip_list(XLexer& lex);
// Where the lexer stands, for messages: "line 12" or "byte 300".
std::string x_where(const XLexer& lex);
// Bytes not yet read: an upper bound on how many values can still follow.
size_t x_bytes_left(const XLexer& lex);
