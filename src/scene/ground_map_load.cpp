// Loading a .m3d ground map into its resource slot, the file checksum that
// tells whether a map is out of date, and the checked view and cell lookup
// the ground and volume instructions query.
// Depends on core (files, arena, resource table) and the slot buffers.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

uint32_t get_word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The ground map's fields overlay the general resource entry, so writing them writes the slot
// itself. The index is not checked here; the loaders test it with valid_slot first.
GroundMapEntry& entry_of(int32_t slot) { return reinterpret_cast<GroundMapEntry&>(resource_entry(slot)); }

// Keeps the tag but leaves span at 0, which ground_map_view refuses, so a slot that ends up here
// yields no triangles.
void empty_map(int32_t slot) {
  GroundMapEntry& e = entry_of(slot);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3m.", 4);
}

// T of a header, when the file of this size can hold the triangles and the
// grid behind it; -1 otherwise.
int64_t triangle_bytes_of(const GroundMapHeader& h, uint64_t size) {
  if (std::memcmp(h.tag, "d3m.", 4) != 0 || h.span <= 0) return -1;
  // Only the distance between the two stored addresses counts; fill_entry replaces both with the
  // place where the block really lies.
  const int64_t t = int64_t(h.grid) - int64_t(h.triangles);
  if (t < 0 || t % kGroundTriangleBytes != 0) return -1;
  if (uint64_t(t) + kGroundHeaderBytes + kGroundGridBytes > size) return -1;
  return t;
}

// The block starts just after the file header: triangles at 0, grid at t, lists behind the grid.
// Cell words and triangle offsets therefore count from the block's start and need no adjusting
// after loading.
void fill_entry(int32_t slot, const GroundMapHeader& h, uint8_t* block, uint32_t t, uint32_t block_bytes) {
  GroundMapEntry& e = entry_of(slot);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3m.", 4);
  e.triangles = arena_addr(block);
  e.grid = arena_addr(block + t);
  e.span = h.span;
  e.checksum = h.checksum;
  e.triangle_bytes = t;
  e.block_bytes = block_bytes;
}

bool load_file(const TextValue& path, int32_t slot) {
  const int32_t size = file_size(path);
  // The limit is cast to signed so that a negative size fails here instead of comparing as a huge
  // unsigned number.
  if (size < int32_t(kGroundHeaderBytes + kGroundGridBytes)) return false;
  GroundMapHeader h;
  if (read_block(path, 0, sizeof h, &h) != 0) return false;
  const int64_t t = triangle_bytes_of(h, uint64_t(size));
  if (t < 0) return false;
  const uint32_t block_bytes = uint32_t(size) - kGroundHeaderBytes;
  uint8_t* block = slot_buffer_take(block_bytes);
  if (!block) return false;
  if (read_block(path, kGroundHeaderBytes, block_bytes, block) != 0) {
    slot_buffer_return(block);
    return false;
  }
  fill_entry(slot, h, block, uint32_t(t), block_bytes);
  return true;
}

// The piece of a ground file that ground_file_checksum sums at a time.
constexpr uint32_t kChecksumPiece = 65536;
uint8_t g_checksum_piece[kChecksumPiece];

}  // namespace

// A result of 0 is ambiguous: a negative file size, a failed read, an empty file and words that
// sum to 0 all give it.
uint32_t ground_file_checksum(const TextValue& path) {
  const int32_t size = file_size(path);
  if (size < 0) return 0;
  if (size < 4) return uint32_t(size);
  // In pieces, so that a file of any size is summed without a buffer of its size.
  constexpr uint32_t kPiece = kChecksumPiece;
  uint8_t* piece = g_checksum_piece;
  uint32_t sum = 0;
  // Trailing bytes short of a word are left out. A file of 65,543 bytes gives whole = 65,540,
  // summed as pieces of 65,536 and 4 bytes; each piece is a multiple of 4, so no word is split
  // between two.
  const uint32_t whole = uint32_t(size) & ~3u;
  for (uint32_t at = 0; at < whole; at += kPiece) {
    const uint32_t n = std::min(kPiece, whole - at);
    std::memset(piece, 0, n);
    if (read_block(path, at, n, piece) != 0) return 0;
    sum += ground_checksum_bytes(piece, n);
  }
  return sum;
}

// The slot's entry is written only after every check and the allocation succeed; on false it keeps
// its earlier contents, and no default map is tried.
bool load_ground_map_bytes(const uint8_t* data, uint32_t size, int32_t slot) {
  if (!valid_slot(slot) || !data || size < kGroundHeaderBytes + kGroundGridBytes) return false;
  GroundMapHeader h;
  std::memcpy(&h, data, sizeof h);
  const int64_t t = triangle_bytes_of(h, size);
  if (t < 0) return false;
  const uint32_t block_bytes = size - kGroundHeaderBytes;
  uint8_t* block = slot_buffer_take(block_bytes);
  if (!block) return false;
  std::memcpy(block, data + kGroundHeaderBytes, block_bytes);
  fill_entry(slot, h, block, uint32_t(t), block_bytes);
  return true;
}

void load_ground_map(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  const int32_t owner = resource_slot_claim(file, slot);
  // When another slot already holds this map, its entry is copied, block address included, so both
  // slots refer to one block.
  if (owner != slot && valid_slot(owner) && resource_has_tag(resource_entry(owner), "d3m.")) {
    resource_entry(slot) = resource_entry(owner);
    return;
  }
  if (load_file(file, slot)) return;
  TextValue* fallback = text_take();
  text_copy(*fallback, file_state.base_folder);
  TextValue name = make_text("grndmaps/default_.m3d");
  text_append(*fallback, name);
  const bool ok = load_file(*fallback, slot);
  text_release(fallback);
  if (!ok) empty_map(slot);
}

// The view is reset first, so a refused entry never leaves an earlier map's numbers in it.
bool ground_map_view(const ResourceEntry& entry, GroundMapView& view) {
  view = GroundMapView{};
  if (!resource_has_tag(entry, "d3m.")) return false;
  GroundMapEntry e;
  std::memcpy(&e, &entry, sizeof e);
  if (e.span <= 0 || e.triangle_bytes % kGroundTriangleBytes != 0) return false;
  if (uint64_t(e.triangle_bytes) + kGroundGridBytes > e.block_bytes) return false;
  // ground_map_cell finds the grid by adding triangle_bytes to the block, so the stored grid
  // address must agree with that sum.
  if (uint64_t(e.triangles) + e.triangle_bytes != e.grid) return false;
  if (!area_contains(Area::resource_heap, e.triangles, e.block_bytes)) return false;
  view.block = arena_ptr<uint8_t>(e.triangles);
  if (!view.block) return false;
  view.triangle_bytes = e.triangle_bytes;
  view.block_bytes = e.block_bytes;
  view.span = e.span;
  return true;
}

int32_t ground_map_cell(const GroundMapView& view, int32_t px, int32_t pz, const uint8_t** offsets) {
  *offsets = nullptr;
  if (!view.block || view.span <= 0) return 0;
  const int64_t h2 = view.span >> 1;
  // Shifting by half the span moves the map's centre to the middle of the grid. With span 1280, px
  // = 5 gives 645 * 128 / 1280 = column 64, while px = 640 gives 128 and lies outside.
  const int64_t column = (int64_t(px) + h2) * kGroundGridSide / view.span;
  const int64_t row = (int64_t(pz) + h2) * kGroundGridSide / view.span;
  if (column < 0 || column >= kGroundGridSide || row < 0 || row >= kGroundGridSide) return 0;
  const uint8_t* grid = view.block + view.triangle_bytes;
  const int32_t word = int32_t(get_word(grid + 4 * (row * kGroundGridSide + column)));
  // A word of 0 marks an empty cell; any other must be an aligned offset that leaves room for the
  // list's count.
  if (word <= 0 || word % 4 != 0 || uint64_t(word) + 4 > view.block_bytes) return 0;
  const int32_t count = int32_t(get_word(view.block + word));
  if (count <= 0) return 0;
  const int64_t room = (int64_t(view.block_bytes) - word - 4) / 4;
  *offsets = view.block + word + 4;
  // A count larger than the block can hold is cut to the entries that fit, so reading offsets
  // below the returned number stays inside the block.
  return int32_t(std::min<int64_t>(count, room));
}

// k must be below the count ground_map_cell returned, as it is not checked here. The result points
// into the map's block, and is null when the offset does not name a whole triangle there.
const GroundTriangle* ground_map_triangle(const GroundMapView& view, const uint8_t* offsets, int32_t k) {
  const uint32_t o = get_word(offsets + 4 * size_t(k));
  if (o % kGroundTriangleBytes != 0 || uint64_t(o) + kGroundTriangleBytes > view.triangle_bytes) return nullptr;
  return reinterpret_cast<const GroundTriangle*>(view.block + o);
}
