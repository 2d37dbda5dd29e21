// Fuzzes the .3ds chunk walk on arbitrary bytes: no read outside the file,
// never more triangles than room, finite coordinates, the integer form the
// rounded float form in the file's axes, and the preview limit giving
// nothing with its flag left set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "scene/model_3ds.h"
#include "scene/scene.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

int32_t rounded(float f) {
  const double v = std::nearbyint(double(f) * 1000.0);
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (size > kModel3dsFileLimit) return 0;
  // An exact-size copy: a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  constexpr uint32_t kRoom = 2048;
  std::vector<FloatTriangle> floats(kRoom);
  std::vector<IntegerTriangle> integers(kRoom);

  scene_load.model_preview_flag = false;
  const Model3dsWalk f = model_3ds_walk(file.data(), uint32_t(size), ModelForm::floats, floats.data(), kRoom);
  const Model3dsWalk i = model_3ds_walk(file.data(), uint32_t(size), ModelForm::integers, integers.data(), kRoom);
  check(!f.aborted && !i.aborted);
  check(f.triangles >= 0 && uint32_t(f.triangles) <= kRoom);
  check(f.triangles == i.triangles && f.chunks == i.chunks);
  check(!i.usable || (f.usable && i.triangles > 0));
  check(f.usable == (f.chunks >= 5));
  for (int32_t t = 0; t < f.triangles; ++t)
    for (int k = 0; k < 3; ++k) {
      const float* v = floats[size_t(t)].vertex[k];
      check(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
      const int32_t* n = integers[size_t(t)].vertex[k];
      check(n[0] == rounded(v[0]) && n[1] == rounded(v[2]) && n[2] == rounded(v[1]));
    }

  // With the preview flag: either the same walk (the flag cleared by the
  // first accepted face list, or kept when there was none), or nothing.
  scene_load.model_preview_flag = true;
  const Model3dsWalk p = model_3ds_walk(file.data(), uint32_t(size), ModelForm::integers, integers.data(), kRoom);
  if (p.aborted) {
    check(p.triangles == 0 && scene_load.model_preview_flag);
  } else {
    check(p.triangles == i.triangles && p.chunks == i.chunks);
  }
  scene_load.model_preview_flag = false;
  return 0;
}
