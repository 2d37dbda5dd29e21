// The token stream of a .x file body: words, numbers, strings, GUIDs and
// punctuation of the text form, and the token records of the binary form.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/xfile/x_file_local.h"

namespace {

// Binary token numbers of the published format.
enum : uint16_t {
  // Tokens 1 to 7 carry data after their 16-bit number: a length and bytes, a value, a GUID, or a
  // count and items. Tokens from 10 up are the two bytes alone, so binary_token can step over them
  // all in the same way.
  kTokName = 1,
  kTokString = 2,
  kTokInteger = 3,
  kTokGuid = 5,
  kTokIntegerList = 6,
  kTokFloatList = 7,
  kTokObrace = 10,
  kTokCbrace = 11,
  kTokOparen = 12,
  kTokCparen = 13,
  kTokObracket = 14,
  kTokCbracket = 15,
  kTokOangle = 16,
  kTokCangle = 17,
  kTokDot = 18,
  kTokComma = 19,
  kTokSemicolon = 20,
  kTokTemplate = 31,
  kTokFirstType = 40,   // WORD, DWORD, FLOAT, DOUBLE, CHAR, UCHAR, SWORD,
  kTokLastType = 52,    // SDWORD, VOID, LPSTR, UNICODE, CSTRING, ARRAY
};

// Indexed by token number minus kTokFirstType, so the order must follow the numbers: 42 - 40 = 2
// gives FLOAT, and 52 gives the last entry, ARRAY. Changing the list means changing kTokLastType
// with it, since that bound keeps the index inside the table.
const char* const kTypeWords[] = {"WORD",   "DWORD", "FLOAT",   "DOUBLE",  "CHAR",
                                  "UCHAR",  "SWORD", "SDWORD",  "VOID",    "LPSTR",
                                  "UNICODE", "CSTRING", "ARRAY"};

// Reads a little-endian word byte by byte, so p needs no alignment: bytes 78 56 34 12 give
// 0x12345678. The caller must have checked that four bytes are left.
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

XToken& set_error(XLexer& lex, std::string message) {
  // x_where reads lex.pos in the binary form, so the message has to be built before pos is moved
  // to the end below.
  lex.error = x_where(lex) + ": " + std::move(message);
  lex.current = XToken{};
  lex.current.kind = XTok::error;
  // The error stays the current token: x_peek returns it again on every call and x_next refuses to
  // drop it.
  lex.have_current = true;
  // An error is final: nothing after it is read.
  lex.pos = lex.size;
  // A list in progress ends too, otherwise x_skip_list would move pos beyond the end.
  lex.list_left = 0;
  return lex.current;
}

// Clears the whole token first, so no text, number or GUID of the previous one remains, then
// returns lex.current for the caller to fill. That one token is reused, so a reference from x_peek
// shows new contents after the next read.
XToken& set_simple(XLexer& lex, XTok kind) {
  lex.current = XToken{};
  lex.current.kind = kind;
  lex.have_current = true;
  return lex.current;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "3d82ab46-62da-11cf-ab39-0020af71e433" into its 16 bytes in written order.
bool parse_guid_text(std::string_view s, XGuid& guid) {
  // Digits per group. They add up to 32, so byte ends at 16 and never passes the GUID's array.
  static const int kGroups[] = {8, 4, 4, 4, 12};
  size_t at = 0;
  int byte = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (at >= s.size() || s[at] != '-') return false;
      ++at;
    }
    // Two digits make one byte, so each step needs both: "3d" gives 3 * 16 + 13 = 61. On a false
    // result guid may be partly filled and must not be used.
    for (int i = 0; i < kGroups[g]; i += 2) {
      if (at + 2 > s.size()) return false;
      const int hi = hex_value(s[at]), lo = hex_value(s[at + 1]);
      if (hi < 0 || lo < 0) return false;
      guid.bytes[byte++] = uint8_t(hi * 16 + lo);
      at += 2;
    }
  }
  // Text left over after the last group makes the GUID invalid.
  return at == s.size();
}

// Names may carry bytes above 127 (exporters write names in their own code page).
bool word_char(uint8_t c) {
  // Signs and the point count as word characters so that a number such as -1.5e+3 is scanned as
  // one word. classify_word decides afterwards whether it is a number or a name.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '+' || c >= 128;
}

bool ieq(std::string_view a, const char* b) {
  // Comparing lengths first means a longer word such as "templates" does not match on its
  // beginning. Only ASCII letters are folded, independent of the locale.
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A word of the text form: an integer, a real or a name.
XToken& classify_word(XLexer& lex, std::string_view w) {
  std::string_view digits = w;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // Only the start is tested here: a digit, or a point followed by a digit, after an optional
  // sign. A lone "-" or "." is therefore a name.
  const bool numeric = !digits.empty() && ((digits[0] >= '0' && digits[0] <= '9') ||
                                           (digits[0] == '.' && digits.size() > 1 &&
                                            digits[1] >= '0' && digits[1] <= '9'));
  if (numeric) {
    // from_chars takes no leading '+'.
    std::string_view num = (w[0] == '+') ? w.substr(1) : w;
    const char* first = num.data();
    const char* last = num.data() + num.size();
    bool all_digits = true;
    for (char c : digits)
      if (c < '0' || c > '9') all_digits = false;
    // Integers are tried first to keep all 64 bits exact. A run of digits too large for int64_t,
    // such as 99999999999999999999, fails here and is read as a real below.
    if (all_digits) {
      int64_t v = 0;
      const auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) {
        XToken& t = set_simple(lex, XTok::integer);
        t.integer = v;
        // An integer also fills real, so a reader that expects a real can accept "1" as well as
        // "1.0".
        t.real = double(v);
        t.text = w;
        return t;
      }
    }
    double d = 0;
    const auto r = std::from_chars(first, last, d, std::chars_format::general);
    // Only a word used up to its last character is a number. "3dbox" stops at the 'd' and becomes
    // a name, while "1e999" is consumed whole but does not fit a double, so it is an error.
    if (r.ptr == last) {
      if (r.ec != std::errc() || !std::isfinite(d)) return set_error(lex, "the number " + std::string(w) + " is out of range");
      XToken& t = set_simple(lex, XTok::real);
      t.real = d;
      t.text = w;
      return t;
    }
  }
  if (ieq(w, "template")) return set_simple(lex, XTok::template_kw);
  XToken& t = set_simple(lex, XTok::name);
  // The text is a view into the file data, not a copy, so the data must outlive any use of the
  // token.
  t.text = w;
  return t;
}

XToken& text_token(XLexer& lex) {
  const uint8_t* d = lex.data;
  for (;;) {
    // Every byte up to the space counts as blank, control characters and zero bytes included.
    // Comments stop in front of their newline, so it is this loop that counts that line too.
    while (lex.pos < lex.size && d[lex.pos] <= ' ') {
      if (d[lex.pos] == '\n') ++lex.line;
      ++lex.pos;
    }
    if (lex.pos >= lex.size) return set_simple(lex, XTok::end);
    const uint8_t c = d[lex.pos];
    // A single '/' does not start a comment. It is no word character either, so it ends as an
    // unexpected character.
    const bool comment = c == '#' || (c == '/' && lex.pos + 1 < lex.size && d[lex.pos + 1] == '/');
    if (!comment) break;
    while (lex.pos < lex.size && d[lex.pos] != '\n') ++lex.pos;
  }
  const uint8_t c = d[lex.pos];
  switch (c) {
    case '{': ++lex.pos; return set_simple(lex, XTok::obrace);
    case '}': ++lex.pos; return set_simple(lex, XTok::cbrace);
    case '[': ++lex.pos; return set_simple(lex, XTok::obracket);
    case ']': ++lex.pos; return set_simple(lex, XTok::cbracket);
    case '(': ++lex.pos; return set_simple(lex, XTok::oparen);
    case ')': ++lex.pos; return set_simple(lex, XTok::cparen);
    case ',': ++lex.pos; return set_simple(lex, XTok::comma);
    case ';': ++lex.pos; return set_simple(lex, XTok::semicolon);
    default: break;
  }
  if (c == '<') {
    const size_t start = lex.pos + 1;
    // The search for '>' gives up after 64 bytes, so a stray '<' does not run through the whole
    // file. The GUID itself takes 36 characters, which leaves 28 for blanks.
    size_t end = start;
    while (end < lex.size && d[end] != '>' && end - start < 64) ++end;
    if (end >= lex.size || d[end] != '>') return set_error(lex, "a GUID is not closed by '>'");
    // Blanks around the GUID are allowed.
    size_t a = start, b = end;
    while (a < b && d[a] <= ' ') ++a;
    while (b > a && d[b - 1] <= ' ') --b;
    XGuid guid;
    if (!parse_guid_text(std::string_view(reinterpret_cast<const char*>(d + a), b - a), guid))
      return set_error(lex, "a GUID is not of the form 8-4-4-4-12 hexadecimal digits");
    lex.pos = end + 1;
    XToken& t = set_simple(lex, XTok::guid);
    t.guid = guid;
    return t;
  }
  if (c == '"') {
    const size_t start = lex.pos + 1;
    size_t end = start;
    // Kept so that an unclosed string is reported at the line where it opens, not at the end of
    // the file where the search stops.
    const uint32_t line = lex.line;
    // A backslash keeps an escaped quote or backslash inside the string.
    while (end < lex.size && d[end] != '"') {
      // Steps onto the escaped character, and the ++end below then passes it. Other backslashes
      // are ordinary characters, so a path like "maps\wood.bmp" reads as written.
      if (d[end] == '\\' && end + 1 < lex.size && (d[end + 1] == '"' || d[end + 1] == '\\')) ++end;
      if (d[end] == '\n') ++lex.line;
      ++end;
    }
    if (end >= lex.size) {
      lex.line = line;
      return set_error(lex, "a string is not closed by '\"'");
    }
    lex.pos = end + 1;
    XToken& t = set_simple(lex, XTok::string);
    // The quotes are left out, but escape backslashes stay in the text: the view shows the bytes
    // as they are in the file.
    t.text = std::string_view(reinterpret_cast<const char*>(d + start), end - start);
    return t;
  }
  if (word_char(c)) {
    const size_t start = lex.pos;
    while (lex.pos < lex.size && word_char(d[lex.pos])) ++lex.pos;
    return classify_word(lex, std::string_view(reinterpret_cast<const char*>(d + start), lex.pos - start));
  }
  return set_error(lex, "unexpected character '" +
                            (c >= ' ' && c < 127 ? std::string(1, char(c)) : "\\x" + std::to_string(c)) +
                            "'");
}

// The next element of the binary list in progress.
XToken& list_element(XLexer& lex) {
  // Reads the element at pos without moving. x_next steps over it later, so pos and list_left
  // still include the element being looked at. The bounds were checked for the whole list when
  // binary_token opened it.
  if (lex.list_kind == XTok::integer) {
    XToken& t = set_simple(lex, XTok::integer);
    // The word is unsigned: ff ff ff ff gives 4294967295, not -1.
    t.integer = get32(lex.data + lex.pos);
    t.real = double(t.integer);
    return t;
  }
  double v;
  if (lex.float_bits == 64) {
    // Copied with memcpy because the element may sit at any byte offset.
    std::memcpy(&v, lex.data + lex.pos, 8);
  } else {
    float f;
    std::memcpy(&f, lex.data + lex.pos, 4);
    v = f;
  }
  XToken& t = set_simple(lex, XTok::real);
  t.real = v;
  return t;
}

XToken& binary_token(XLexer& lex) {
  // Must come first: inside a list pos points at raw element data, which would be misread as a
  // token number.
  if (lex.list_left > 0) return list_element(lex);
  const uint8_t* d = lex.data;
  // Empty lists carry nothing: step over them.
  while (lex.size - lex.pos >= 6 && (d[lex.pos] == kTokIntegerList || d[lex.pos] == kTokFloatList) &&
         d[lex.pos + 1] == 0 && get32(d + lex.pos + 2) == 0)
    lex.pos += 6;
  if (lex.pos >= lex.size) return set_simple(lex, XTok::end);
  if (lex.size - lex.pos < 2) return set_error(lex, "the file ends inside a token");
  const uint16_t tok = uint16_t(d[lex.pos] | (d[lex.pos + 1] << 8));
  // The start of the token is kept because the sizes below are counted from it. The subtraction
  // for left cannot wrap, as at least two bytes are known to remain.
  const size_t at = lex.pos;
  const size_t left = lex.size - at - 2;
  switch (tok) {
    case kTokName:
    case kTokString: {
      if (left < 4) return set_error(lex, "the file ends inside a name or string");
      const uint32_t n = get32(d + at + 2);
      // Written as a subtraction so that a huge n cannot overflow a sum; left is at least 4 here.
      if (n > left - 4) return set_error(lex, "a name or string runs past the end of the file");
      lex.pos = at + 6 + n;
      if (tok == kTokString) {
        // The terminator is written as a token of its own; a writer that
        // wrote it as a 32-bit word leaves two zero bytes, skipped here
        // (no token is numbered 0).
        const size_t p = lex.pos;
        // A semicolon as a 32-bit word is 14 00 00 00. With a plain 16-bit terminator the next
        // token number follows directly, its two bytes are not both zero, and the terminator is
        // left for the next call.
        if (lex.size - p >= 4 && (d[p] == kTokSemicolon || d[p] == kTokComma) && d[p + 1] == 0 &&
            d[p + 2] == 0 && d[p + 3] == 0) {
          XToken& t = set_simple(lex, XTok::string);
          t.text = std::string_view(reinterpret_cast<const char*>(d + at + 6), n);
          // All four bytes are passed, so in this form the terminator does not come back as a
          // token of its own.
          lex.pos = p + 4;
          return t;
        }
      }
      XToken& t = set_simple(lex, tok == kTokName ? XTok::name : XTok::string);
      t.text = std::string_view(reinterpret_cast<const char*>(d + at + 6), n);
      return t;
    }
    case kTokInteger: {
      if (left < 4) return set_error(lex, "the file ends inside an integer");
      XToken& t = set_simple(lex, XTok::integer);
      t.integer = get32(d + at + 2);
      t.real = double(t.integer);
      lex.pos = at + 6;
      return t;
    }
    case kTokGuid: {
      if (left < 16) return set_error(lex, "the file ends inside a GUID");
      const uint8_t* g = d + at + 2;
      XToken& t = set_simple(lex, XTok::guid);
      // Data1 to Data3 are little-endian numbers; written order is big-endian.
      const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
      // Stored bytes 46 ab 82 3d become 3d 82 ab 46, the order parse_guid_text produces for
      // "3d82ab46", so GUIDs of both forms compare equal.
      for (int i = 0; i < 16; ++i) t.guid.bytes[i] = g[order[i]];
      lex.pos = at + 18;
      return t;
    }
    case kTokIntegerList:
    case kTokFloatList: {
      if (left < 4) return set_error(lex, "the file ends inside a list");
      const uint32_t n = get32(d + at + 2);
      const size_t item = tok == kTokIntegerList ? 4 : (lex.float_bits == 64 ? 8 : 4);
      // Dividing the remaining bytes avoids an overflow in n * item: with 10 bytes left and 4-byte
      // items, at most 2 fit.
      if (n > (left - 4) / item) return set_error(lex, "a list runs past the end of the file");
      lex.pos = at + 6;
      lex.list_kind = tok == kTokIntegerList ? XTok::integer : XTok::real;
      // n is at least 1 here, since empty lists were stepped over at the top, so list_element has
      // an element to read. pos already stands on it.
      lex.list_left = n;
      return list_element(lex);
    }
    default: break;
  }
  lex.pos = at + 2;
  switch (tok) {
    case kTokObrace: return set_simple(lex, XTok::obrace);
    case kTokCbrace: return set_simple(lex, XTok::cbrace);
    case kTokOparen: return set_simple(lex, XTok::oparen);
    case kTokCparen: return set_simple(lex, XTok::cparen);
    case kTokObracket: return set_simple(lex, XTok::obracket);
    case kTokCbracket: return set_simple(lex, XTok::cbracket);
    case kTokOangle: return set_simple(lex, XTok::oangle);
    case kTokCangle: return set_simple(lex, XTok::cangle);
    case kTokDot: return set_simple(lex, XTok::dot);
    case kTokComma: return set_simple(lex, XTok::comma);
    case kTokSemicolon: return set_simple(lex, XTok::semicolon);
    case kTokTemplate: return set_simple(lex, XTok::template_kw);
    default: break;
  }
  if (tok >= kTokFirstType && tok <= kTokLastType) {
    XToken& t = set_simple(lex, XTok::type_kw);
    t.text = kTypeWords[tok - kTokFirstType];
    return t;
  }
  // pos goes back to the start of the token so that the error gives its offset.
  lex.pos = at;
  return set_error(lex, "unknown token " + std::to_string(tok));
}

}  // namespace

void x_lexer_init(XLexer& lex, const uint8_t* data, size_t size, bool binary, uint32_t float_bits) {
  // Resets all state, so a lexer can be used again after an error. The data is referenced, not
  // copied, and begins after the file header, whose size x_where adds back.
  lex = XLexer{};
  lex.data = data;
  lex.size = size;
  lex.binary = binary;
  lex.float_bits = float_bits;
}

const XToken& x_peek(XLexer& lex) {
  // Repeated peeks return the same token without reading again. Once an ordinary token is read,
  // pos is already behind it; for a list element pos is still on it.
  if (lex.have_current) return lex.current;
  return lex.binary ? binary_token(lex) : text_token(lex);
}

void x_next(XLexer& lex) {
  // Reads the token if nobody has peeked at it, so x_next without x_peek skips exactly one token.
  x_peek(lex);
  // End and error are never consumed, so a loop that keeps calling x_next stays on them.
  if (lex.current.kind == XTok::end || lex.current.kind == XTok::error) return;
  lex.have_current = false;
  if (lex.binary && lex.list_left > 0) {
    // The step that list_element left undone. In a list of three integers pos moves by 4 each
    // time, and after the third it is on the next token with list_left at 0.
    lex.pos += lex.list_kind == XTok::integer ? 4 : (lex.float_bits == 64 ? 8 : 4);
    --lex.list_left;
  }
}

void x_skip_list(XLexer& lex) {
  // A list counts as open only once its first element has been read by x_peek. Before that, and in
  // the text form, this does nothing.
  if (!lex.binary || lex.list_left == 0) return;
  const size_t item = lex.list_kind == XTok::integer ? 4 : (lex.float_bits == 64 ? 8 : 4);
  // list_left includes the current element and pos is on it, so the product lands exactly behind
  // the list.
  lex.pos += size_t(lex.list_left) * item;
  lex.list_left = 0;
  // The peeked element belongs to the skipped list and must not be returned again.
  lex.have_current = false;
}

std::string x_where(const XLexer& lex) {
  // An offset from the start of the file, header included. After a peek at an ordinary token it is
  // the offset behind that token.
  if (lex.binary) return "byte " + std::to_string(kXHeaderBytes + lex.pos);
  return "line " + std::to_string(lex.line);
}

// A token already peeked at is not counted, except a list element, which pos has not passed yet.
// After an error the result is 0.
size_t x_bytes_left(const XLexer& lex) { return lex.size - lex.pos; }
