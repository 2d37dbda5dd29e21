// Element state, identity and searches, the per-element counters, input,
// animation frames, appearance and picking: the instruction routines of those
// families and the scene objects they reach.
// Depends on core (records, resource table, host input), the 2D layer,
// scene sounds and objects, and platform/rm.
#pragma once
#include <cstdint>

#include "simulation/routine.h"

#include "scene/scene_graph.h"

// ---- The run's scene objects ------------------------------------------------
//
// The appearance and picking routines work on the scene set-up's objects
// (ElementScene, scene/scene_graph.h), which the set-up hands over through
// its hooks once the scene is built and takes back (nullptr) before it
// releases them; until then every routine that needs the scene does nothing
// and gives 0.
// Copies the description (the tables stay the set-up's). Every call also
// forgets the colour meshes of visual_rgba_set.
//
// visual_rgba_set replaces a slot's frame in slot_frames: the old frame is
// hidden and its table reference released, the new one is a child of the
// main scene holding one reference in the table, which the teardown releases
// like any slot frame. The mesh it carries lives as long as that frame.
void element_scene_set(const ElementScene* scene);

// ---- Picking ------------------------------------------------------------------

// The element under the mouse pointer in the 3D view as visual_picked_get
// finds it (0 for none; always 0 while no scene is handed over). This is the
// brain runtime's picking hook: the brain pass asks it once per pass while a
// brain uses visual_picked and keeps the answer as the picked element.
uint32_t visual_picked_element();

namespace routines {

// Switching, visibility, flags and signals (element_state_routines.cpp).
GLIMMER_ROUTINE(on);               // (e): on, first picture, sound from the start
GLIMMER_ROUTINE(off);              // (e): sound stopped unless it plays once, then off
GLIMMER_ROUTINE(on_list);          // (e, count, step): the element switched on, or 0
GLIMMER_ROUTINE(on_range);         // (e1, e2)
GLIMMER_ROUTINE(show);             // (e)
GLIMMER_ROUTINE(hide);             // (e)
GLIMMER_ROUTINE(disable);          // (e): flag bit 1 set, the brain pass skips e
GLIMMER_ROUTINE(enable);           // (e): flag bit 1 cleared
GLIMMER_ROUTINE(status);           // (e): 1 on, 0 off
GLIMMER_ROUTINE(state);            // (e, m): flags AND m
GLIMMER_ROUTINE(state_set);        // (e, m)
GLIMMER_ROUTINE(state_reset);      // (e, m)
GLIMMER_ROUTINE(signal);           // (e, m): signal bits AND m
GLIMMER_ROUTINE(signal_set);       // (e, m)
GLIMMER_ROUTINE(signal_reset);     // (e, m)

// Identity, searches, counters and measures (element_state_routines.cpp).
GLIMMER_ROUTINE(type);             // (e): kind number of the current resource, -1 for none
GLIMMER_ROUTINE(element_id);       // (e)
GLIMMER_ROUTINE(element_id_set);   // (e, v)
GLIMMER_ROUTINE(element_index);    // (e, n): e#n
GLIMMER_ROUTINE(first_element);    // ()
GLIMMER_ROUTINE(last_element);     // ()
GLIMMER_ROUTINE(nearest_element);  // (e, m)
GLIMMER_ROUTINE(random_element);   // (e): the mask is all bits
GLIMMER_ROUTINE(credits);          // (e), also score
GLIMMER_ROUTINE(credits_add);      // (e, v), also score_add
GLIMMER_ROUTINE(credits_set);      // (e, v), also score_set
GLIMMER_ROUTINE(pocket);           // (e, n): byte n, 0..843
GLIMMER_ROUTINE(pocket_add);       // (e, n, v): wraps at 256
GLIMMER_ROUTINE(pocket_set);       // (e, n, v)
GLIMMER_ROUTINE(bottom);           // (e): lowest point of a model or visual
GLIMMER_ROUTINE(dimension_abs);    // (e, n): |dimension word n (1..6)| x 512

// Network play: the element side (element_state_routines.cpp).
GLIMMER_ROUTINE(element_find);          // (e, count, mode, mask)
GLIMMER_ROUTINE(machine_element_find);  // (e, machine, mode, mask)
GLIMMER_ROUTINE(machine_element);       // (e): the owning machine

// Keyboard, mouse and joysticks (input_routines.cpp).
GLIMMER_ROUTINE(keyboard);         // (sc): -1 while the key of set-1 scancode sc is held
GLIMMER_ROUTINE(any_input);        // ()
GLIMMER_ROUTINE(mouse_x);          // ()
GLIMMER_ROUTINE(mouse_y);          // ()
GLIMMER_ROUTINE(mouse_click);      // (): button word
GLIMMER_ROUTINE(mouse_on);         // (): nothing
GLIMMER_ROUTINE(mouse_off);        // (): nothing
GLIMMER_ROUTINE(mouse_set);        // (x, y)
GLIMMER_ROUTINE(joy_b);            // (m), also joy1_b
GLIMMER_ROUTINE(joy2_b);           // (m)
GLIMMER_ROUTINE(joy1_x);           // (lo, hi) and the other five mapped axes
GLIMMER_ROUTINE(joy1_y);
GLIMMER_ROUTINE(joy1_z);
GLIMMER_ROUTINE(joy2_x);
GLIMMER_ROUTINE(joy2_y);
GLIMMER_ROUTINE(joy2_z);
GLIMMER_ROUTINE(joy1_xr);          // (): raw rotation axes
GLIMMER_ROUTINE(joy1_yr);
GLIMMER_ROUTINE(joy1_zr);
GLIMMER_ROUTINE(joy2_xr);
GLIMMER_ROUTINE(joy2_yr);
GLIMMER_ROUTINE(joy2_zr);
GLIMMER_ROUTINE(joy1_dir1);        // (): hats in angle units, -1 centred
GLIMMER_ROUTINE(joy1_dir2);
GLIMMER_ROUTINE(joy1_dir3);
GLIMMER_ROUTINE(joy1_dir4);
GLIMMER_ROUTINE(joy2_dir1);
GLIMMER_ROUTINE(joy2_dir2);
GLIMMER_ROUTINE(joy2_dir3);
GLIMMER_ROUTINE(joy2_dir4);

// Animation frames (animation_routines.cpp).
GLIMMER_ROUTINE(animation_frame);       // (e): from 1
GLIMMER_ROUTINE(animation_frame_set);   // (e, n)
GLIMMER_ROUTINE(last_animation_frame);  // (e)
GLIMMER_ROUTINE(animate);               // (e, a, b, s)

// Pictures, screen values, scale, lights and colours (appearance_routines.cpp).
GLIMMER_ROUTINE(flash);              // (c)
GLIMMER_ROUTINE(frame_refresh);      // (e)
GLIMMER_ROUTINE(frame_refresh_all);  // ()
GLIMMER_ROUTINE(background_color);   // (e)
GLIMMER_ROUTINE(camera_fov);         // (e)
GLIMMER_ROUTINE(sprite_dim_x);       // (e)
GLIMMER_ROUTINE(sprite_dim_y);       // (e)
GLIMMER_ROUTINE(sprite_clip_set);    // (e, x1, x2, y1, y2)
GLIMMER_ROUTINE(sprite_clip_x1);     // (e)
GLIMMER_ROUTINE(sprite_clip_x2);
GLIMMER_ROUTINE(sprite_clip_y1);
GLIMMER_ROUTINE(sprite_clip_y2);
GLIMMER_ROUTINE(translucent);        // (e, v)
GLIMMER_ROUTINE(scale_set);          // (e, x, y, z): models and visuals
GLIMMER_ROUTINE(flat_scale_set);     // (e, x, y): flat shapes
GLIMMER_ROUTINE(scale_x);            // (e), also flat_scale_x
GLIMMER_ROUTINE(scale_y);            // (e), also flat_scale_y
GLIMMER_ROUTINE(scale_z);            // (e)
GLIMMER_ROUTINE(light_color_set);    // (e, r, g, b)
GLIMMER_ROUTINE(light_color_red);    // (e)
GLIMMER_ROUTINE(light_color_green);
GLIMMER_ROUTINE(light_color_blue);
GLIMMER_ROUTINE(light_intensity_set);  // (e, v)
GLIMMER_ROUTINE(light_intensity);      // (e)
GLIMMER_ROUTINE(visual_color_set);   // (e, r, g, b): r = -1 gives the model's own colours back
GLIMMER_ROUTINE(visual_rgba_set);    // (e, r, g, b, a)
GLIMMER_ROUTINE(hood_color_set);     // (r, g, b): 3dbg_color_set

// Picking (picking_routines.cpp).
GLIMMER_ROUTINE(sprite_picked);      // (e)
GLIMMER_ROUTINE(counter_picked);     // (e)
GLIMMER_ROUTINE(visual_picked_get);  // ()
GLIMMER_ROUTINE(visual_ray);         // (e, r)
GLIMMER_ROUTINE(sprite_3d_pos);      // (e, dx, dy, sp, cam)

}  // namespace routines
