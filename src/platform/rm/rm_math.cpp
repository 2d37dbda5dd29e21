// Affine matrices for row vectors and quaternions of the scene library (the
// vector routines are inline in rm.h). Depends on rm_local.h.
#include <cmath>

#include "platform/rm/rm_local.h"

// Multiplies and inverts affine matrices, and builds, joins, blends and applies rotation
// quaternions. Vectors are rows, so in rm_matrix_multiply(a, b) the effect of a comes first and
// that of b second, and the translation sits in row 3. Quaternion products keep the same order,
// because rm_quaternion_matrix turns v into q* v q. Nothing is shared between calls: the routines
// work on their arguments and return a new value.
RmMatrix rm_matrix_multiply(const RmMatrix& a, const RmMatrix& b) {
  RmMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

RmMatrix rm_matrix_inverse(const RmMatrix& m) {
  // The upper 3 × 3 by cofactors (in double, for frames far from the origin),
  // then the translation.
  const double a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const double d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const double g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  RmMatrix r;
  // The negated comparison is also true for a NaN determinant. Such a matrix, or one with almost
  // no volume, gives back the default-built r, and the division below is not reached.
  if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) return r;
  const double inv = 1.0 / det;
  const double n[3][3] = {{A * inv, -(b * i - c * h) * inv, (b * f - c * e) * inv},
                          {B * inv, (a * i - c * g) * inv, -(a * f - c * d) * inv},
                          {C * inv, -(a * h - b * g) * inv, (a * e - b * d) * inv}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.m[row][col] = float(n[row][col]);
  for (int col = 0; col < 3; ++col) {
    double t = 0;
    for (int k = 0; k < 3; ++k) t -= double(m.m[3][k]) * n[k][col];
    r.m[3][col] = float(t);
  }
  return r;
}

RmQuaternion rm_quaternion_from_rotation(RmVector axis, float theta) {
  const RmVector n = rm_normalize(axis);
  RmQuaternion q;
  if (rm_length(n) == 0) return q;
  q.s = std::cos(theta * 0.5f);
  q.v = n * std::sin(theta * 0.5f);
  return q;
}

RmQuaternion rm_quaternion_multiply(const RmQuaternion& a, const RmQuaternion& b) {
  RmQuaternion r;
  r.s = a.s * b.s - rm_dot(a.v, b.v);
  r.v = b.v * a.s + a.v * b.s + rm_cross(a.v, b.v);
  return r;
}

RmQuaternion rm_quaternion_slerp(const RmQuaternion& a, const RmQuaternion& b, float alpha) {
  float cosine = a.s * b.s + rm_dot(a.v, b.v);
  RmQuaternion end = b;
  if (cosine < 0) {  // the shorter way round
    cosine = -cosine;
    end.s = -b.s;
    end.v = b.v * -1.0f;
  }
  float wa, wb;
  // Near-equal rotations make the sine in the other branch almost zero, so plain linear weights
  // are used; the normalisation at the end restores unit length.
  if (cosine > 0.9995f) {
    wa = 1 - alpha;
    wb = alpha;
  } else {
    const float angle = std::acos(cosine);
    const float s = std::sin(angle);
    wa = std::sin((1 - alpha) * angle) / s;
    wb = std::sin(alpha * angle) / s;
  }
  RmQuaternion r;
  r.s = a.s * wa + end.s * wb;
  r.v = a.v * wa + end.v * wb;
  const float len = std::sqrt(r.s * r.s + rm_dot(r.v, r.v));
  if (len > 0) {
    r.s /= len;
    r.v = r.v * (1.0f / len);
  }
  return r;
}

// A quarter turn about z has s = 0.7071 and v = (0, 0, 0.7071), so row 0 becomes (0, -1, 0): the x
// axis goes to minus y. The entries assume a unit quaternion.
RmMatrix rm_quaternion_matrix(const RmQuaternion& q) {
  // Row i is the image of axis i under v' = q* v q.
  const float w = q.s, x = q.v.x, y = q.v.y, z = q.v.z;
  RmMatrix m;
  m.m[0][0] = 1 - 2 * (y * y + z * z);
  m.m[0][1] = 2 * (x * y - w * z);
  m.m[0][2] = 2 * (x * z + w * y);
  m.m[1][0] = 2 * (x * y + w * z);
  m.m[1][1] = 1 - 2 * (x * x + z * z);
  m.m[1][2] = 2 * (y * z - w * x);
  m.m[2][0] = 2 * (x * z - w * y);
  m.m[2][1] = 2 * (y * z + w * x);
  m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

RmVector rm_quaternion_rotate(const RmQuaternion& q, RmVector v) {
  return rm_matrix_direction(rm_quaternion_matrix(q), v);
}
