// Pictures of a running scene allocate nothing: once a device has drawn a
// scene, drawing it again (moved, beside a smaller one, in two viewports)
// makes no call to the allocation functions. They are replaced here by ones
// that count the calls made while a count is open on this thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/raster/raster.h"
#include "rm_busy_scene.h"
#include "rm_test_scene.h"

namespace {

std::atomic<long> allocation_calls{0};
thread_local bool counting = false;

void* allocate(std::size_t size) noexcept {
  if (counting) allocation_calls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (counting) allocation_calls.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = std::size_t(alignment) < sizeof(void*) ? sizeof(void*) : std::size_t(alignment);
  const std::size_t rounded = size == 0 ? a : (size + a - 1) / a * a;  // aligned_alloc wants a multiple
  return std::aligned_alloc(a, rounded);
}

void* allocate_or_throw(std::size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment) {
  void* p = allocate_aligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned_or_throw(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned_or_throw(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace rm_test {
namespace {

// The allocation calls `work` makes on this thread.
template <class Work>
long allocations_during(Work&& work) {
  const long before = allocation_calls.load();
  counting = true;
  work();
  counting = false;
  return allocation_calls.load() - before;
}

TEST(RmRenderAllocations, TheCountSeesEveryKindOfAllocation) {
  EXPECT_EQ(allocations_during([] { ::operator delete(::operator new(24)); }), 1);
  EXPECT_EQ(allocations_during([] { ::operator delete[](::operator new[](24)); }), 1);
  EXPECT_EQ(allocations_during([] { ::operator delete(::operator new(24, std::nothrow)); }), 1);
  EXPECT_EQ(allocations_during([] {
              ::operator delete(::operator new(24, std::align_val_t(64)), std::align_val_t(64));
            }),
            1);
  // A vector that grows past its room allocates; one cleared keeps its room.
  std::vector<int> v;
  EXPECT_GE(allocations_during([&] { v.resize(100); }), 1);
  v.clear();
  EXPECT_EQ(allocations_during([&] { v.resize(100); }), 0);
}

TEST(RmRenderAllocations, TheSecondPictureOfASceneAllocatesNothing) {
  TestScene s;
  BusyScene busy(s, 3);
  s.render();
  EXPECT_EQ(allocations_during([&] { s.render(); }), 0);
}

TEST(RmRenderAllocations, AnAnimationRunAgainAllocatesNothing) {
  // A large and a small scene side by side on one device (one viewport
  // each), and the small one alone on a device of its own, all moving. The
  // first run through the motion lets the storage grow to what the run
  // needs; the second run, the same pictures again, must not allocate.
  TestScene large_s, small_s;
  BusyScene large(large_s, 4), small(small_s, 1);
  RmViewport* left = rm_viewport_create(large_s.device, large_s.camera, 0, 0, large_s.width / 2, large_s.height);
  RmViewport* right =
      rm_viewport_create(large_s.device, small_s.camera, large_s.width / 2, 0, large_s.width / 2, large_s.height);
  for (RmViewport* vp : {left, right}) rm_viewport_set_back(vp, 50);
  auto picture = [&] {
    rm_viewport_clear(left, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(left, large_s.scene);
    rm_viewport_clear(right, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(right, small_s.scene);
    small_s.render();
  };
  constexpr int kSteps = 12;
  for (int i = 0; i < kSteps; ++i) {
    large.step(0.3f * float(i));
    small.step(0.5f * float(i));
    picture();
  }
  long calls = 0;
  for (int i = 0; i < kSteps; ++i) {
    large.step(0.3f * float(i));
    small.step(0.5f * float(i));
    calls += allocations_during(picture);
  }
  EXPECT_EQ(calls, 0);
  rm_release(right);
  rm_release(left);
}

TEST(RmRenderAllocations, TheRasterisersOwnWorkAreasAreReused) {
  // Draws without a work area use the thread's own; both kinds grow once.
  std::vector<uint16_t> color(64 * 64, 0), depth(64 * 64, 0xFFFF);
  RasterTarget t;
  t.color = color.data();
  t.color_pitch = 64;
  t.depth = depth.data();
  t.depth_pitch = 64;
  t.width = t.height = 64;
  RasterState st;
  st.clip = {0, 0, 64, 64};
  std::vector<RasterVertex> v(300);
  std::vector<uint32_t> idx(300);
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].x = float((i * 37) % 70) - 3;
    v[i].y = float((i * 53) % 70) - 3;
    v[i].z = 0.5f;
    idx[i] = uint32_t(i);
  }
  RasterWork* work = raster_work_create();
  auto draw = [&] {
    raster_draw_triangles(t, st, v.data(), int(v.size()), idx.data(), int(idx.size() / 3));
    raster_draw_triangles(t, st, v.data(), int(v.size()), idx.data(), int(idx.size() / 3), work);
    raster_draw_triangles(t, st, v.data(), 30, idx.data(), 10, work);
  };
  draw();
  EXPECT_EQ(allocations_during(draw), 0);
  raster_work_destroy(work);
}

}  // namespace
}  // namespace rm_test
