// The virtual editor's parts shared by its sources: the write-back with its
// unit conversions and the status texts of the current element.
// Depends on core (element states).
#pragma once
#include <cstdint>
#include <string>

#include "core/element_state.h"

// The text a runtime value is written as into record field `field` of an
// element that is not a sprite or counter: positions (5-7) shifted right by
// 9, rotations (11-13) x 1000 / 512, velocities (17-19) x 1000 / 17067,
// spins (23-25) x 10000 / 1024, any other field as is, all as thousandths
// with three decimals.
std::string virtual_editor_value_text(int32_t field, int32_t value);

// "Scale: x,y,z".
std::string scale_status_text(const ElementState& s);
// "Position: x,y,z, scale: sx,sy".
std::string position_status_text(const ElementState& s);
// "x,y,z meters & rx°,ry°,rz°" (the degree sign is byte 0xF8 of the UI font).
std::string place_status_text(const ElementState& s);
// "(x,y)" of a 2D element: its position, shifted right by 9 when shifted is
// set (2D elements whose position is in engine units; sprites and counters
// hold pixels and backgrounds their own offsets).
std::string screen_status_text(const ElementState& s, bool shifted);
// " (vx,vy,vz = speed m/sec)".
std::string motion_status_text(const ElementState& s);
// The integer square root (0 for v <= 0).
int32_t integer_square_root(int64_t v);
