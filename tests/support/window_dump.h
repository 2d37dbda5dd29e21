// Window dumps of the end-to-end tests: the xwd files that xwd writes of a
// window under Xvfb.
#pragma once
#include <string>

#include "platform/display/png_io.h"

namespace test_support {

// An xwd dump of 24 or 32 bits per pixel in ZPixmap form as an RGB picture;
// false for anything else.
bool read_xwd(const std::string& path, RgbImage& out);

}  // namespace test_support
