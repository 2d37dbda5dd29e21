// The kit's .3ds writer: the chunks the engine's 3DS reader walks (file and
// mesh version, one named object per mesh with its vertex and face lists).
// Standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"

namespace kitdata {

// One named object: vertices in the file's axes (z up; the scene's (x, y, z)
// is the file's (x, z, y)) and faces of three vertex indices.
struct Object3ds {
  std::string name;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<uint16_t, 3>> faces;
};

// A whole .3ds file holding the objects in order; every face is written with
// the edge flags 7 (all edges visible).
Bytes model_3ds_file(const std::vector<Object3ds>& objects);

}  // namespace kitdata
