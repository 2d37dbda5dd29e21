// Reads the data objects of a .x file from its token stream into XFile:
// frames, meshes with their normals, texture coordinates, colours and
// materials, animation sets, references by name or GUID, declared templates.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/xfile/x_file_local.h"

namespace {

// During reading, frames are kept flat so that a reference can place an
// earlier frame again; the nested XFrame trees are built at the end.
struct FrameNode {
  std::string name;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<uint32_t> children;   // node indices
  std::vector<uint32_t> meshes;     // indices into XFile::meshes
};

// Says which table Entry::index points into. Skipped objects and animation sets are registered as
// other, so they can be named, but a reference to one of them places nothing.
enum class EntryKind : uint8_t { frame, mesh, material, animation, other };

// A named (or GUID-marked) object that later references may name.
struct Entry {
  EntryKind kind = EntryKind::other;
  // For a frame this indexes Reader::nodes, for a mesh XFile::meshes, for a material
  // XFile::materials and for an animation Reader::animations; entries of kind other carry 0.
  uint32_t index = 0;
  std::string name;
};

// Holds indices rather than the animations themselves because several sets may list the same one;
// build_results turns them into copies or moves once all the uses are counted.
struct SetBuild {
  std::string name;
  std::vector<uint32_t> animations;   // indices into Reader::animations
};

// The identifier, optional name and optional GUID of a data object.
struct Head {
  std::string ident;
  std::string name;
  bool has_guid = false;
  XGuid guid;
};

struct Reader {
  XLexer lex;
  XFile out;
  std::string reason;
  // Grows while outer frames are still being read, so a frame is held by its index and looked up
  // again after nested reads; a reference kept across them could dangle.
  std::vector<FrameNode> nodes;
  std::vector<uint32_t> top_nodes;    // the top-level frames, in file order
  std::vector<XAnimation> animations;
  // Parallel to animations: how often the sets list each one. read_animation_set_body counts up,
  // and build_results counts down to recognise the last use.
  std::vector<uint32_t> animation_uses;
  std::vector<SetBuild> sets;
  // Entries are appended and not removed, because by_name and by_guid store positions in this
  // vector.
  std::vector<Entry> entries;
  std::unordered_map<std::string, uint32_t> by_name;
  std::map<std::array<uint8_t, 16>, uint32_t> by_guid;
  // Guards XFile::texture_names, which thereby holds each name once, in order of first appearance.
  std::unordered_set<std::string> textures_seen;
  // Number of data objects now open. open_object adds one, read_members takes it off at the
  // closing brace, and a caller of skip_body has to take it off itself.
  uint32_t depth = 0;
  // What references may repeat: frames and animations placed more than once
  // are copied, and every copy is paid from this allowance, so that a small
  // file cannot expand without bound.
  uint64_t budget = 0;
};

// Compares whole words without regard to ASCII case and independently of the locale. The length
// test comes first, so "Mesh" does not match "MeshNormals".
bool ieq(std::string_view a, const char* b) {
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

// Returns false so that callers can write "return fail(...)". The first reason is kept, so the
// innermost failure survives while the outer readers unwind.
bool fail(Reader& r, const std::string& message) {
  if (r.reason.empty()) r.reason = x_where(r.lex) + ": " + message;
  return false;
}

// Failures found after the whole file was read carry no position.
bool fail_plain(Reader& r, const std::string& message) {
  if (r.reason.empty()) r.reason = message;
  return false;
}

// The end and error tokens are dealt with by unexpected before it gets here; separators and the
// remaining brackets share the last case.
std::string describe(const XToken& t) {
  switch (t.kind) {
    case XTok::name: return "'" + std::string(t.text) + "'";
    case XTok::type_kw: return "the type word " + std::string(t.text);
    case XTok::string: return "a string";
    case XTok::integer: return "the integer " + std::to_string(t.integer);
    case XTok::real: return "a number with a fraction";
    case XTok::guid: return "a GUID";
    case XTok::obrace: return "'{'";
    case XTok::cbrace: return "'}'";
    case XTok::template_kw: return "a template";
    default: return "punctuation";
  }
}

// An error token means the lexer itself gave up, so its own message is passed on instead of a
// complaint about what was expected.
bool unexpected(Reader& r, const XToken& t, const std::string& wanted) {
  if (t.kind == XTok::error) {
    if (r.reason.empty()) r.reason = r.lex.error;
    return false;
  }
  if (t.kind == XTok::end) return fail(r, "the file ends where " + wanted + " should be");
  return fail(r, "expected " + wanted + ", found " + describe(t));
}

bool charge(Reader& r, uint64_t units) {
  // Compared before subtracting, because the budget is unsigned and would wrap to a huge
  // allowance. With 5 units left, a charge of 6 fails and leaves the 5 untouched.
  if (units > r.budget)
    return fail_plain(r, "references repeat frames or animations far beyond what the file holds");
  r.budget -= units;
  return true;
}

// Commas and semicolons separate values; the values are read by their
// templates, so the separators themselves carry nothing.
const XToken& peek_value(Reader& r) {
  // Accepts any run of separators, including none, so "1;2;", "1,2" and "1;;2" give the same
  // values. The token returned is still current: take what is needed from it before calling
  // x_next.
  for (;;) {
    const XToken& t = x_peek(r.lex);
    if (t.kind != XTok::comma && t.kind != XTok::semicolon) return t;
    x_next(r.lex);
  }
}

bool read_uint(Reader& r, uint32_t& v, const char* what) {
  const XToken& t = peek_value(r);
  if (t.kind != XTok::integer) return unexpected(r, t, what);
  // The token holds 64 bits, so the range is tested before narrowing; otherwise -1 would turn into
  // 4294967295 and pass for a count or an index.
  if (t.integer < 0 || t.integer > int64_t(UINT32_MAX))
    return fail(r, std::string(what) + " " + std::to_string(t.integer) + " is out of range");
  v = uint32_t(t.integer);
  x_next(r.lex);
  return true;
}

// A count of values that follow: each takes at least a byte of the file,
// so a count beyond the bytes left is refused before anything is reserved.
bool read_count(Reader& r, uint32_t& n, const char* what) {
  if (!read_uint(r, n, what)) return false;
  // The bytes are measured after the count itself was consumed. A count equal to the bytes left
  // still passes, as does 0.
  if (n > x_bytes_left(r.lex))
    return fail(r, std::string(what) + " " + std::to_string(n) + " is more than the rest of the file holds");
  return true;
}

bool read_float(Reader& r, float& v) {
  const XToken& t = peek_value(r);
  // An integer token carries its value in real as well, so "1" and "1.0" read alike.
  if (t.kind != XTok::integer && t.kind != XTok::real) return unexpected(r, t, "a number");
  // Tested as a double, because converting a value outside the range of float is undefined. NaN
  // needs the isfinite test, since it would slip through the comparison.
  if (!std::isfinite(t.real) || std::fabs(t.real) > double(FLT_MAX))
    return fail(r, "a number is not finite or too large");
  v = float(t.real);
  x_next(r.lex);
  return true;
}

bool read_floats(Reader& r, float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!read_float(r, v[i])) return false;
  return true;
}

bool read_string(Reader& r, std::string& s) {
  const XToken& t = peek_value(r);
  if (t.kind != XTok::string) return unexpected(r, t, "a string");
  // Copied before x_next, because the token is only a view of the characters and does not own
  // them.
  s.assign(t.text);
  x_next(r.lex);
  return true;
}

// XGuid has no ordering of its own, while std::array compares byte by byte, which is what the
// by_guid map needs.
std::array<uint8_t, 16> guid_key(const XGuid& g) {
  std::array<uint8_t, 16> k;
  std::memcpy(k.data(), g.bytes, 16);
  return k;
}

// Called once an object has been read to its closing brace, so an object cannot refer to itself or
// to one that encloses it. Objects with neither name nor GUID are left out, as nothing could refer
// to them.
void register_entry(Reader& r, const Head& h, EntryKind kind, uint32_t index) {
  if (h.name.empty() && !h.has_guid) return;
  const uint32_t at = uint32_t(r.entries.size());
  r.entries.push_back(Entry{kind, index, h.name});
  // A later object of the same name hides the earlier one from the
  // references that follow it.
  if (!h.name.empty()) r.by_name[h.name] = at;
  // Name and GUID lead to the same entry. An entry whose name was taken over by a later object can
  // still be reached through its own GUID.
  if (h.has_guid) r.by_guid[guid_key(h.guid)] = at;
}

// "{ name }", "{ <GUID> }" or "{ name <GUID> }": the object it names,
// which must have been met before.
bool read_reference(Reader& r, const Entry*& entry) {
  // The caller must have '{' as the current token. After each x_next the token is peeked again,
  // since the earlier one is no longer current.
  x_next(r.lex);   // '{'
  std::string name;
  bool has_guid = false;
  XGuid guid;
  const XToken* t = &x_peek(r.lex);
  if (t->kind == XTok::name) {
    name.assign(t->text);
    x_next(r.lex);
    t = &x_peek(r.lex);
  }
  if (t->kind == XTok::guid) {
    has_guid = true;
    guid = t->guid;
    x_next(r.lex);
    t = &x_peek(r.lex);
  }
  if (name.empty() && !has_guid) return unexpected(r, *t, "a name or a GUID in a reference");
  if (t->kind != XTok::cbrace) return unexpected(r, *t, "'}' closing a reference");
  x_next(r.lex);
  // The name goes first, and a hit is accepted without comparing the GUID. The GUID is tried only
  // when there is no name or the name is unknown.
  if (!name.empty()) {
    const auto it = r.by_name.find(name);
    if (it != r.by_name.end()) {
      // Points into r.entries, so it is good only until the next register_entry, whose push_back
      // may move the vector. Callers use it at once.
      entry = &r.entries[it->second];
      return true;
    }
  }
  if (has_guid) {
    const auto it = r.by_guid.find(guid_key(guid));
    if (it != r.by_guid.end()) {
      entry = &r.entries[it->second];
      return true;
    }
  }
  return fail(r, name.empty() ? std::string("a reference names a GUID that no earlier object has")
                              : "a reference names '" + name + "', which no earlier object has");
}

// Reads the head of a nested data object whose identifier is current, up to
// and including its opening brace and GUID.
bool open_object(Reader& r, Head& h) {
  // Tested before the increment, so at most kXMaxDepth objects are open together. This also bounds
  // the recursion of the body readers.
  if (r.depth >= kXMaxDepth) return fail(r, "data objects nest deeper than " + std::to_string(kXMaxDepth));
  h.ident.assign(x_peek(r.lex).text);
  x_next(r.lex);
  const XToken* t = &x_peek(r.lex);
  if (t->kind == XTok::name) {
    // Only set when present, never cleared, so the caller passes a fresh Head for each object.
    h.name.assign(t->text);
    x_next(r.lex);
    t = &x_peek(r.lex);
  }
  if (t->kind != XTok::obrace) return unexpected(r, *t, "'{' opening " + h.ident);
  x_next(r.lex);
  t = &x_peek(r.lex);
  if (t->kind == XTok::guid) {
    h.has_guid = true;
    h.guid = t->guid;
    x_next(r.lex);
  }
  // Counted last, after everything that can fail. From here on the caller owes exactly one
  // decrement, made by read_members or, after skip_body, by hand.
  ++r.depth;
  return true;
}

// Skips the rest of an object we do not read, nested objects and all; the
// binary lists inside go in one step.
bool skip_body(Reader& r, const Head& h) {
  // Starts at 1 for the brace that open_object already consumed. For a body "a { b } }" the count
  // goes 1, 2, 1, 0 and the loop stops behind the last brace. References inside are passed over as
  // brace pairs without being looked up.
  uint64_t open = 1;
  while (open > 0) {
    x_skip_list(r.lex);
    const XToken& t = x_peek(r.lex);
    if (t.kind == XTok::error || t.kind == XTok::end) return unexpected(r, t, "'}' closing " + h.ident);
    if (t.kind == XTok::obrace) ++open;
    if (t.kind == XTok::cbrace) --open;
    x_next(r.lex);
  }
  // Only the skipped object itself is registered, not those nested in it. This lets a later
  // reference to it resolve, instead of failing as an unknown name.
  register_entry(r, h, EntryKind::other, 0);
  return true;
}

// Reads the members after an object's fixed values up to its closing brace:
// nested objects (identifier current) go to on_object, references to
// on_reference. Plain values there mean the counts before them were wrong.
template <class OnObject, class OnReference>
bool read_members(Reader& r, const Head& h, OnObject on_object, OnReference on_reference) {
  for (;;) {
    const XToken& t = peek_value(r);
    switch (t.kind) {
      case XTok::cbrace:
        // Consumes the brace and closes the depth level, so body readers that end in read_members
        // must not decrement again.
        x_next(r.lex);
        --r.depth;
        return true;
      case XTok::obrace: {
        const Entry* e = nullptr;
        // The reference is looked up even where on_reference ignores it, so an unknown name fails
        // in every kind of object.
        if (!read_reference(r, e) || !on_reference(*e)) return false;
        break;
      }
      case XTok::name:
      // open_object takes the identifier from the token's text, which a type word carries just as
      // a name does. on_object must consume the whole nested object, or this loop would meet its
      // leftovers.
      case XTok::type_kw:
        if (!on_object()) return false;
        break;
      default:
        return unexpected(r, t, "a nested object or '}' in " + h.ident + " (are its counts right?)");
    }
  }
}

bool skip_child(Reader& r) {
  Head h;
  if (!open_object(r, h)) return false;
  if (!skip_body(r, h)) return false;
  --r.depth;
  return true;
}

bool ignore_reference(const Entry&) { return true; }

// Closes an object whose fixed values are all read and whose children do not matter: nested
// objects are skipped, and references must resolve but have no effect.
bool end_plain(Reader& r, const Head& h) {
  return read_members(r, h, [&] { return skip_child(r); }, ignore_reference);
}

std::string texture_name_of(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Drops the first backslash of an escaped pair and lets the line below copy the second
    // character. Two backslashes become one and an escaped quote becomes a plain one, while a
    // single backslash before any other character, as in dir\wood.bmp, stays.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
    out.push_back(s[i]);
  }
  return out;
}

// Writes straight into the caller's 16 floats in file order, without transposing. When it fails
// the array may be partly overwritten, which does no harm as the whole read is then given up.
bool read_matrix_body(Reader& r, const Head& h, float* m) {
  return read_floats(r, m, 16) && end_plain(r, h);
}

bool read_texture_filename(Reader& r, const Head& h, std::string& name) {
  std::string s;
  if (!read_string(r, s) || !end_plain(r, h)) return false;
  name = texture_name_of(s);
  return true;
}

bool read_material_body(Reader& r, const Head& h, uint32_t& index) {
  XMaterial m;
  m.name = h.name;
  // In file order: four for the face colour, one for the power, three for specular and three for
  // emissive.
  float v[11];
  if (!read_floats(r, v, 11)) return false;
  m.face_color = XColor{v[0], v[1], v[2], v[3]};
  m.power = v[4];
  m.specular = XRgb{v[5], v[6], v[7]};
  m.emissive = XRgb{v[8], v[9], v[10]};
  bool have_texture = false;
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    if (!ieq(c.ident, "TextureFilename")) {
      if (!skip_body(r, c)) return false;
      --r.depth;
      return true;
    }
    std::string name;
    if (!read_texture_filename(r, c, name)) return false;
    // Every distinct non-empty name is listed, even one that the material does not keep.
    if (!name.empty() && r.textures_seen.insert(name).second) r.out.texture_names.push_back(name);
    // The first TextureFilename decides, even if its name is empty; later ones in the same
    // material do not replace it.
    if (!have_texture) m.texture_name = name;
    have_texture = true;
    return true;
  };
  if (!read_members(r, h, on_object, ignore_reference)) return false;
  // Materials nested in meshes and those at the top level share one list, so this index is valid
  // across the whole file.
  index = uint32_t(r.out.materials.size());
  r.out.materials.push_back(std::move(m));
  register_entry(r, h, EntryKind::material, index);
  return true;
}

// face_starts has one start per face plus the end of the last one: faces of 3 and 4 corners give
// {0, 3, 7}, hence 2. It must not be empty, or the subtraction would wrap.
size_t face_count(const XMesh& m) { return m.face_starts.size() - 1; }

bool read_normals_body(Reader& r, const Head& h, XMesh& m) {
  uint32_t n = 0;
  if (!read_count(r, n, "the normal count")) return false;
  std::vector<XVec3> normals(n);
  for (XVec3& v : normals)
    if (!read_float(r, v.x) || !read_float(r, v.y) || !read_float(r, v.z)) return false;
  uint32_t faces = 0;
  if (!read_uint(r, faces, "the normal face count")) return false;
  if (faces != face_count(m))
    return fail(r, "MeshNormals gives " + std::to_string(faces) + " faces for a mesh of " +
                       std::to_string(face_count(m)));
  // Parallel to face_vertices, so the same corner position and the same face_starts serve both.
  // That is why each face must repeat the corner count it has in the mesh.
  std::vector<uint32_t> corners;
  corners.reserve(m.face_vertices.size());
  for (uint32_t f = 0; f < faces; ++f) {
    uint32_t k = 0;
    if (!read_uint(r, k, "a normal face's vertex count")) return false;
    const uint32_t want = m.face_starts[f + 1] - m.face_starts[f];
    if (k != want)
      return fail(r, "normal face " + std::to_string(f) + " has " + std::to_string(k) + " corners, the face has " +
                         std::to_string(want));
    for (uint32_t i = 0; i < k; ++i) {
      uint32_t idx = 0;
      if (!read_uint(r, idx, "a normal index")) return false;
      // Checked against the normals of this object, whose number need not match the number of
      // vertices.
      if (idx >= n)
        return fail(r, "normal face " + std::to_string(f) + " uses normal " + std::to_string(idx) + " of " +
                           std::to_string(n));
      corners.push_back(idx);
    }
  }
  if (!end_plain(r, h)) return false;
  // Stored only after the closing brace was reached, so the mesh does not get half a set. A second
  // MeshNormals in the same mesh replaces the first.
  m.normals = std::move(normals);
  m.face_normals = std::move(corners);
  return true;
}

bool read_texture_coords_body(Reader& r, const Head& h, XMesh& m) {
  uint32_t n = 0;
  if (!read_count(r, n, "the texture coordinate count")) return false;
  // The coordinates carry no indices and belong to the vertices by position, so the two numbers
  // have to agree.
  if (n != m.positions.size())
    return fail(r, "MeshTextureCoords gives " + std::to_string(n) + " coordinates for " +
                       std::to_string(m.positions.size()) + " vertices");
  std::vector<XVec2> uv(n);
  for (XVec2& t : uv)
    if (!read_float(r, t.u) || !read_float(r, t.v)) return false;
  if (!end_plain(r, h)) return false;
  m.texture_coords = std::move(uv);
  return true;
}

bool read_vertex_colors_body(Reader& r, const Head& h, XMesh& m) {
  uint32_t n = 0;
  if (!read_count(r, n, "the vertex colour count")) return false;
  // Sized by the vertices, not by the entries that follow. A vertex without an entry keeps the
  // default colour, and of several entries for one vertex the last one wins.
  std::vector<XColor> colors(m.positions.size());
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t idx = 0;
    if (!read_uint(r, idx, "a vertex colour's index")) return false;
    if (idx >= colors.size())
      return fail(r, "a vertex colour is for vertex " + std::to_string(idx) + " of " +
                         std::to_string(colors.size()));
    XColor& c = colors[idx];
    if (!read_float(r, c.r) || !read_float(r, c.g) || !read_float(r, c.b) || !read_float(r, c.a)) return false;
  }
  if (!end_plain(r, h)) return false;
  m.vertex_colors = std::move(colors);
  return true;
}

bool read_material_list_body(Reader& r, const Head& h, XMesh& m) {
  uint32_t count = 0, given = 0;
  if (!read_count(r, count, "the material count") || !read_count(r, given, "the material face count"))
    return false;
  if (given > face_count(m))
    return fail(r, "the material list gives " + std::to_string(given) + " face entries for a mesh of " +
                       std::to_string(face_count(m)) + " faces");
  std::vector<uint32_t> faces;
  faces.reserve(face_count(m));
  for (uint32_t i = 0; i < given; ++i) {
    uint32_t idx = 0;
    if (!read_uint(r, idx, "a face's material")) return false;
    // The materials come after these indices, so they are checked against the announced count; the
    // comparison of list.size() with count further down makes that check hold for the real list.
    if (idx >= count)
      return fail(r, "face " + std::to_string(i) + " uses material " + std::to_string(idx) + " of " +
                         std::to_string(count));
    faces.push_back(idx);
  }
  std::vector<uint32_t> list;
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    if (!ieq(c.ident, "Material")) {
      if (!skip_body(r, c)) return false;
      --r.depth;
      return true;
    }
    uint32_t index = 0;
    if (!read_material_body(r, c, index)) return false;
    // Faces reach a material in two steps: face_materials gives a place in this list, and the list
    // gives the index into XFile::materials.
    list.push_back(index);
    return true;
  };
  auto on_reference = [&](const Entry& e) -> bool {
    if (e.kind != EntryKind::material) return fail(r, "the material list refers to '" + e.name + "', not a material");
    list.push_back(e.index);
    return true;
  };
  if (!read_members(r, h, on_object, on_reference)) return false;
  if (list.size() != count)
    return fail(r, "the material list announces " + std::to_string(count) + " materials and holds " +
                       std::to_string(list.size()));
  // Faces without an entry take the last one given: entries {0, 1} for a mesh of 4 faces become
  // {0, 1, 1, 1}. With no entries at all, every face gets material 0.
  const uint32_t last = faces.empty() ? 0 : faces.back();
  // With a count of 0 no entry could have passed the index check, so faces is empty and stays so,
  // rather than pointing at a material that does not exist.
  if (count > 0) faces.resize(face_count(m), last);
  m.materials = std::move(list);
  m.face_materials = std::move(faces);
  return true;
}

// Cuts every face of three or more corners into a fan around its first.
void triangulate(XMesh& m) {
  m.triangles.clear();
  const bool normals = !m.face_normals.empty();
  for (uint32_t f = 0; f + 1 < m.face_starts.size(); ++f) {
    const uint32_t s = m.face_starts[f], e = m.face_starts[f + 1];
    // A quad with corners 0 to 3 gives (0, 1, 2) and (0, 2, 3), which keeps the winding of the
    // face. Faces with fewer than three corners give no triangle.
    for (uint32_t i = s + 1; i + 1 < e; ++i) {
      XTriangle t;
      // These are positions in the corner arrays, not vertex numbers; the same position picks both
      // the vertex and its normal.
      const uint32_t c[3] = {s, i, i + 1};
      for (int k = 0; k < 3; ++k) {
        t.vertex[k] = m.face_vertices[c[k]];
        t.normal[k] = normals ? m.face_normals[c[k]] : kXNone;
      }
      // Leads back to the face the triangle was cut from, and so to its entry in face_materials.
      t.face = f;
      m.triangles.push_back(t);
    }
  }
}

bool read_mesh_body(Reader& r, const Head& h, uint32_t& index) {
  XMesh m;
  m.name = h.name;
  uint32_t nv = 0;
  if (!read_count(r, nv, "the vertex count")) return false;
  m.positions.resize(nv);
  for (XVec3& v : m.positions)
    if (!read_float(r, v.x) || !read_float(r, v.y) || !read_float(r, v.z)) return false;
  uint32_t nf = 0;
  if (!read_count(r, nf, "the face count")) return false;
  m.face_starts.reserve(size_t(nf) + 1);
  for (uint32_t f = 0; f < nf; ++f) {
    uint32_t k = 0;
    if (!read_count(r, k, "a face's vertex count")) return false;
    for (uint32_t i = 0; i < k; ++i) {
      uint32_t idx = 0;
      if (!read_uint(r, idx, "a vertex index")) return false;
      // Checked here once, so that triangulate can copy the indices without testing them.
      if (idx >= nv)
        return fail(r, "face " + std::to_string(f) + " uses vertex " + std::to_string(idx) + " of " +
                           std::to_string(nv));
      m.face_vertices.push_back(idx);
    }
    // The end of this face is also the start of the next, so only ends are pushed: faces of 3 and
    // 4 corners push 3 and then 7.
    m.face_starts.push_back(uint32_t(m.face_vertices.size()));
  }
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    // The nested readers compare their counts with the positions and faces of m, which are
    // complete because both are read before any nested object.
    if (ieq(c.ident, "MeshNormals")) return read_normals_body(r, c, m);
    if (ieq(c.ident, "MeshTextureCoords")) return read_texture_coords_body(r, c, m);
    if (ieq(c.ident, "MeshVertexColors")) return read_vertex_colors_body(r, c, m);
    if (ieq(c.ident, "MeshMaterialList")) return read_material_list_body(r, c, m);
    if (!skip_body(r, c)) return false;
    --r.depth;
    return true;
  };
  if (!read_members(r, h, on_object, ignore_reference)) return false;
  // Has to wait for the nested objects, since the normals of the corners arrive in one of them.
  triangulate(m);
  index = uint32_t(r.out.meshes.size());
  r.out.meshes.push_back(std::move(m));
  register_entry(r, h, EntryKind::mesh, index);
  return true;
}

bool read_frame_body(Reader& r, const Head& h, uint32_t& node) {
  // The node is created before its children are read, so a frame has a lower index than the frames
  // nested in it.
  node = uint32_t(r.nodes.size());
  r.nodes.emplace_back();
  r.nodes[node].name = h.name;
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    // The pointer into r.nodes stays valid, because a matrix body reads numbers and skips nested
    // objects but adds no nodes. If a frame holds several matrices, the last one stands.
    if (ieq(c.ident, "FrameTransformMatrix")) return read_matrix_body(r, c, r.nodes[node].matrix);
    if (ieq(c.ident, "Frame")) {
      uint32_t child = 0;
      if (!read_frame_body(r, c, child)) return false;
      // Looks the node up by index again, because reading the child has added to r.nodes and may
      // have moved it.
      r.nodes[node].children.push_back(child);
      return true;
    }
    if (ieq(c.ident, "Mesh")) {
      uint32_t mesh = 0;
      if (!read_mesh_body(r, c, mesh)) return false;
      r.nodes[node].meshes.push_back(mesh);
      return true;
    }
    if (!skip_body(r, c)) return false;
    --r.depth;
    return true;
  };
  // A frame may place an earlier frame or mesh again by reference.
  auto on_reference = [&](const Entry& e) -> bool {
    // Only the index is recorded, so one node can have several parents; build_frame makes the
    // copies. References to other kinds of object are accepted and have no effect.
    if (e.kind == EntryKind::frame) r.nodes[node].children.push_back(e.index);
    if (e.kind == EntryKind::mesh) r.nodes[node].meshes.push_back(e.index);
    return true;
  };
  if (!read_members(r, h, on_object, on_reference)) return false;
  // Registered only now, so a frame cannot be its own descendant.
  register_entry(r, h, EntryKind::frame, node);
  return true;
}

bool read_animation_key_body(Reader& r, const Head& h, XAnimation& a) {
  uint32_t type = 0, n = 0;
  if (!read_uint(r, type, "the key type") || !read_count(r, n, "the key count")) return false;
  // Values per key, by key type: 4 for a rotation (0), 3 for a scale (1) or a position (2), 16 for
  // a matrix (3 and 4). The test below keeps the type inside this table.
  static const uint32_t kValues[] = {4, 3, 3, 16, 16};
  if (type > 4) return fail(r, "animation key type " + std::to_string(type) + " is unknown");
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t time = 0, values = 0;
    if (!read_uint(r, time, "a key's time") || !read_uint(r, values, "a key's value count")) return false;
    if (values != kValues[type])
      return fail(r, "a key of type " + std::to_string(type) + " has " + std::to_string(values) + " values, not " +
                         std::to_string(kValues[type]));
    // Room for the largest key, a matrix; values was checked against the table, so it cannot
    // exceed 16.
    float v[16];
    if (!read_floats(r, v, int(values))) return false;
    if (type == 0) {
      // Keys are appended in file order, and several AnimationKey objects in one animation add to
      // the same lists.
      a.rotation_keys.push_back(XRotationKey{time, v[0], v[1], v[2], v[3]});
    } else if (type == 1 || type == 2) {
      (type == 1 ? a.scale_keys : a.position_keys).push_back(XVectorKey{time, XVec3{v[0], v[1], v[2]}});
    } else {
      XMatrixKey k;
      k.time = time;
      std::memcpy(k.matrix, v, sizeof v);
      a.matrix_keys.push_back(k);
    }
  }
  return end_plain(r, h);
}

bool read_animation_options_body(Reader& r, const Head& h, XAnimation& a) {
  uint32_t open_closed = 0, quality = 0;
  if (!read_uint(r, open_closed, "the open/closed option") || !read_uint(r, quality, "the position quality"))
    return false;
  // Lets a user of the result tell an animation without options from one that states them.
  a.has_options = true;
  a.open = open_closed != 0;
  a.spline_positions = quality == 0;
  return end_plain(r, h);
}

bool read_animation_body(Reader& r, const Head& h, uint32_t& index) {
  XAnimation a;
  a.name = h.name;
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    if (ieq(c.ident, "AnimationKey")) return read_animation_key_body(r, c, a);
    if (ieq(c.ident, "AnimationOptions")) return read_animation_options_body(r, c, a);
    if (!skip_body(r, c)) return false;
    --r.depth;
    return true;
  };
  auto on_reference = [&](const Entry& e) -> bool {
    if (e.kind == EntryKind::frame) {
      a.frame_name = r.nodes[e.index].name;
      // The node index, which build_frame also stores as XFrame::id. It identifies the frame even
      // when it has no name, and every copy of a frame placed by reference has the same id. If
      // several frames are referenced, the last one counts.
      a.frame_id = e.index;
    }
    return true;
  };
  if (!read_members(r, h, on_object, on_reference)) return false;
  index = uint32_t(r.animations.size());
  r.animations.push_back(std::move(a));
  // Must be pushed together with the animation, since both vectors share one index.
  r.animation_uses.push_back(0);
  register_entry(r, h, EntryKind::animation, index);
  return true;
}

bool read_animation_set_body(Reader& r, const Head& h) {
  SetBuild set;
  set.name = h.name;
  auto on_object = [&]() -> bool {
    Head c;
    if (!open_object(r, c)) return false;
    if (!ieq(c.ident, "Animation")) {
      if (!skip_body(r, c)) return false;
      --r.depth;
      return true;
    }
    uint32_t index = 0;
    if (!read_animation_body(r, c, index)) return false;
    set.animations.push_back(index);
    return true;
  };
  auto on_reference = [&](const Entry& e) -> bool {
    if (e.kind == EntryKind::animation) set.animations.push_back(e.index);
    return true;
  };
  if (!read_members(r, h, on_object, on_reference)) return false;
  // Counts listings, not sets: a set that names the same animation twice adds 2, matching the two
  // steps build_results takes for it.
  for (uint32_t a : set.animations) ++r.animation_uses[a];
  r.sets.push_back(std::move(set));
  register_entry(r, h, EntryKind::other, 0);
  return true;
}

bool read_ticks_body(Reader& r, const Head& h) {
  uint32_t ticks = 0;
  if (!read_uint(r, ticks, "the ticks per second") || !end_plain(r, h)) return false;
  // If the object occurs more than once, the last value stands.
  r.out.ticks_per_second = ticks;
  return true;
}

// template Name { <GUID> members [restrictions] }: its name and GUID are
// kept; the members only describe objects we read by their standard layout.
bool read_template(Reader& r) {
  // Drops the template keyword. Templates do not go through open_object, so r.depth plays no part
  // here.
  x_next(r.lex);
  const XToken* t = &x_peek(r.lex);
  if (t->kind != XTok::name) return unexpected(r, *t, "a template name");
  XTemplate tpl;
  tpl.name.assign(t->text);
  x_next(r.lex);
  t = &x_peek(r.lex);
  if (t->kind != XTok::obrace) return unexpected(r, *t, "'{' opening template " + tpl.name);
  x_next(r.lex);
  t = &x_peek(r.lex);
  if (t->kind == XTok::guid) {
    std::memcpy(tpl.guid, t->guid.bytes, 16);
    x_next(r.lex);
  }
  for (;;) {
    t = &x_peek(r.lex);
    if (t->kind == XTok::cbrace) break;
    // The end of the file must stop the loop too, as no '}' would ever come. A nested '{' or
    // another template means that this one was not closed.
    if (t->kind == XTok::obrace || t->kind == XTok::end || t->kind == XTok::error ||
        t->kind == XTok::template_kw)
      return unexpected(r, *t, "'}' closing template " + tpl.name);
    x_next(r.lex);
  }
  x_next(r.lex);
  r.out.templates.push_back(std::move(tpl));
  return true;
}

bool read_top_object(Reader& r) {
  Head h;
  if (!open_object(r, h)) return false;
  if (ieq(h.ident, "Frame")) {
    uint32_t node = 0;
    if (!read_frame_body(r, h, node)) return false;
    // Gives the place among the top-level frames, not the node index. If the first top frame has
    // one child, the second is node 2 but gets index 1, matching its place in XFile::frames.
    r.out.objects.push_back(XObject{XObjectKind::frame, uint32_t(r.top_nodes.size())});
    r.top_nodes.push_back(node);
    return true;
  }
  if (ieq(h.ident, "Mesh")) {
    uint32_t mesh = 0;
    if (!read_mesh_body(r, h, mesh)) return false;
    // XFile::meshes also holds the meshes read inside frames, so these indices need not be
    // consecutive.
    r.out.objects.push_back(XObject{XObjectKind::mesh, mesh});
    return true;
  }
  if (ieq(h.ident, "AnimationSet")) {
    if (!read_animation_set_body(r, h)) return false;
    // The set has just been appended, and build_results keeps the order of r.sets, so the index
    // also fits XFile::animation_sets.
    r.out.objects.push_back(XObject{XObjectKind::animation_set, uint32_t(r.sets.size() - 1)});
    return true;
  }
  // Needed by the two readers but not used afterwards: materials and animations at the top level
  // add no XObject and are reached through references. An animation that no set lists does not get
  // into the result.
  uint32_t index = 0;
  if (ieq(h.ident, "Material")) return read_material_body(r, h, index);
  if (ieq(h.ident, "Animation")) return read_animation_body(r, h, index);
  if (ieq(h.ident, "AnimTicksPerSecond")) return read_ticks_body(r, h);
  if (!skip_body(r, h)) return false;
  --r.depth;
  return true;
}

bool build_frame(Reader& r, uint32_t node, uint32_t depth, XFrame& f) {
  // The limit in open_object covers only nesting written out in the file. Frames that each refer
  // to the one before form a chain just as deep without nesting, so the recursion needs its own
  // limit.
  if (depth > kXMaxDepth)
    return fail_plain(r, "frames placed by references nest deeper than " + std::to_string(kXMaxDepth));
  const FrameNode& n = r.nodes[node];
  // Paid before anything is copied: a frame with 2 meshes and 3 children costs 6 units. If each
  // frame placed the previous one twice, the copies would double at every level, and this is what
  // stops them.
  if (!charge(r, 1 + n.meshes.size() + n.children.size())) return false;
  f.name = n.name;
  f.id = node;
  std::memcpy(f.matrix, n.matrix, sizeof f.matrix);
  f.meshes = n.meshes;
  // Sized before the recursion, so the elements handed down by reference do not move while they
  // are filled.
  f.frames.resize(n.children.size());
  for (size_t i = 0; i < n.children.size(); ++i)
    if (!build_frame(r, n.children[i], depth + 1, f.frames[i])) return false;
  return true;
}

uint64_t key_count(const XAnimation& a) {
  return a.rotation_keys.size() + a.scale_keys.size() + a.position_keys.size() + a.matrix_keys.size();
}

bool build_results(Reader& r) {
  r.out.frames.resize(r.top_nodes.size());
  for (size_t i = 0; i < r.top_nodes.size(); ++i)
    if (!build_frame(r, r.top_nodes[i], 1, r.out.frames[i])) return false;
  r.out.animation_sets.resize(r.sets.size());
  for (size_t s = 0; s < r.sets.size(); ++s) {
    XAnimationSet& set = r.out.animation_sets[s];
    set.name = r.sets[s].name;
    for (uint32_t a : r.sets[s].animations) {
      // Charged for moves as well as copies, and before either, while the key lists are still in
      // place to be counted.
      if (!charge(r, 1 + key_count(r.animations[a]))) return false;
      // The last set to use an animation takes it; earlier ones copy it.
      if (--r.animation_uses[a] == 0)
        set.animations.push_back(std::move(r.animations[a]));
      else
        set.animations.push_back(r.animations[a]);
    }
  }
  return true;
}

bool read_body(Reader& r) {
  for (;;) {
    const XToken& t = x_peek(r.lex);
    switch (t.kind) {
      // The trees are built only once the whole file was read, because use counts and frame
      // contents are final only then.
      case XTok::end: return build_results(r);
      case XTok::template_kw:
        if (!read_template(r)) return false;
        break;
      case XTok::name:
      case XTok::type_kw:
        if (!read_top_object(r)) return false;
        break;
      default: return unexpected(r, t, "a template or a data object");
    }
  }
}

}  // namespace

bool x_file_read(const uint8_t* data, size_t size, XFile& file, std::string& reason) {
  XHeader header;
  if (!x_header_read(data, size, header, reason)) return false;
  // An accepted header means the 16 bytes are there, so the subtraction below cannot wrap.
  const uint8_t* body = data + kXHeaderBytes;
  size_t body_size = size - kXHeaderBytes;
  // Declared outside the branch because the lexer keeps a pointer into it for the whole read.
  std::vector<uint8_t> inflated;
  if (header.compressed) {
    if (!x_inflate(body, body_size, inflated, reason)) return false;
    body = inflated.data();
    body_size = inflated.size();
  }
  auto r = std::make_unique<Reader>();
  x_lexer_init(r->lex, body, body_size, header.format == XFormat::binary, header.float_bits);
  r->out.format = header.format;
  r->out.compressed = header.compressed;
  r->out.float_bits = header.float_bits;
  // One unit per byte of the body plus a fixed share, so that small files may repeat things as
  // well: a body of 1000 bytes gets 66536 units.
  r->budget = uint64_t(body_size) + 65536;
  if (!read_body(*r)) {
    // Positions in the message count within the inflated bytes, not the file on disk, so the
    // prefix says so.
    reason = header.compressed ? "in the inflated data, " + r->reason : r->reason;
    return false;
  }
  // The caller's file is assigned only on success; after a failure it is as it was.
  file = std::move(r->out);
  return true;
}

bool x_file_read_path(const std::string& path, XFile& file, std::string& reason) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the chunk is added, so the buffer does not grow past the limit even when the
    // file is far larger.
    if (bytes.size() + n > kXMaxFileBytes) {
      std::fclose(f);
      reason = path + " is larger than a model file may be";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // fread returns 0 both at the end of the file and on an error, and ferror tells them apart. It
  // has to be asked before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    reason = "cannot read " + path;
    return false;
  }
  return x_file_read(bytes.data(), bytes.size(), file, reason);
}
