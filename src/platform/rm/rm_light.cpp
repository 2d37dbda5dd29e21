// Lights and materials of the scene library. Depends on rm_local.h.
#include <cmath>

#include "platform/rm/rm_local.h"

namespace {
// Creates lights and materials and stores their settings, keeping NaN and infinity out of them.
// Colours and the material's power fall back to 0, while attenuation, cone angles and range keep
// the value they had. Finite values are stored as given, negative ones included. Setters ignore a
// null object, and the light getters answer null with a fixed value.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

RmLight* rm_light_create_rgb(RmLightType type, float red, float green, float blue) {
  // Checked before anything is allocated. The limit is the enumerator parallel_point, so a type
  // numbered above it is refused until this line changes.
  if (uint8_t(type) > uint8_t(RmLightType::parallel_point)) return nullptr;
  // The caller owns the one reference a new object starts with. Apart from type and colour, the
  // light keeps the defaults of RmLight.
  auto* l = new RmLight;
  l->type = type;
  rm_light_set_color_rgb(l, red, green, blue);
  return l;
}

RmLightType rm_light_type(const RmLight* light) { return light ? light->type : RmLightType::ambient; }

void rm_light_set_color_rgb(RmLight* light, float red, float green, float blue) {
  if (!light) return;
  light->red = finite_or(red, 0);
  light->green = finite_or(green, 0);
  light->blue = finite_or(blue, 0);
}
RmColor rm_light_color(const RmLight* light) {
  return light ? rm_color_rgb(light->red, light->green, light->blue) : 0;
}

void rm_light_set_constant_attenuation(RmLight* light, float value) {
  // Falling back to 0 here would leave a new light with all three attenuation terms at 0.
  if (light) light->constant = finite_or(value, light->constant);
}
void rm_light_set_linear_attenuation(RmLight* light, float value) {
  if (light) light->linear = finite_or(value, light->linear);
}
void rm_light_set_quadratic_attenuation(RmLight* light, float value) {
  if (light) light->quadratic = finite_or(value, light->quadratic);
}
float rm_light_constant_attenuation(const RmLight* light) { return light ? light->constant : 0; }
float rm_light_linear_attenuation(const RmLight* light) { return light ? light->linear : 0; }
float rm_light_quadratic_attenuation(const RmLight* light) { return light ? light->quadratic : 0; }
void rm_light_set_umbra(RmLight* light, float angle) {
  // Not compared with the penumbra, so the two angles can be set in either order.
  if (light) light->umbra = finite_or(angle, light->umbra);
}
void rm_light_set_penumbra(RmLight* light, float angle) {
  if (light) light->penumbra = finite_or(angle, light->penumbra);
}
void rm_light_set_range(RmLight* light, float range) {
  if (light) light->range = finite_or(range, light->range);
}
float rm_light_umbra(const RmLight* light) { return light ? light->umbra : 0; }
float rm_light_penumbra(const RmLight* light) { return light ? light->penumbra : 0; }
float rm_light_range(const RmLight* light) { return light ? light->range : 0; }

RmMaterial* rm_material_create(float power) {
  auto* m = new RmMaterial;
  // Specular stays at 1, 1, 1 and emissive at 0 until their setters run.
  m->power = finite_or(power, 0);
  return m;
}
void rm_material_set_specular(RmMaterial* material, float red, float green, float blue) {
  if (!material) return;
  material->specular[0] = finite_or(red, 0);
  material->specular[1] = finite_or(green, 0);
  material->specular[2] = finite_or(blue, 0);
}
void rm_material_set_emissive(RmMaterial* material, float red, float green, float blue) {
  if (!material) return;
  material->emissive[0] = finite_or(red, 0);
  material->emissive[1] = finite_or(green, 0);
  material->emissive[2] = finite_or(blue, 0);
}
