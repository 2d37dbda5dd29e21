// The demo game's course: a closed centripetal Catmull-Rom curve through
// hand-placed points, resampled by arc length; the terrain, which keeps a
// flat shoulder along the road and blends into rolling hills and the
// mountains at the map's edge; gates, grid, the rival's timed drive and the
// trees. Standard library only.
#include "kitdata/demo_course.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace demo {
namespace {

// The circuit, anticlockwise seen from above: the start straight runs east
// along the south side, a long left sweeper climbs the east side into a
// right-hand dip, the north bend and the long west curve lead back.
constexpr std::array<Vec2, 15> kControl = {{{0, -95},   {55, -100},  {100, -78}, {120, -35}, {104, 2},
                                            {68, 14},   {44, 40},    {50, 80},   {18, 110},  {-40, 106},
                                            {-86, 82},  {-112, 35},  {-105, -20}, {-70, -57}, {-40, -88}}};
constexpr double kControlScale = 0.85;

Vec2 lerp(Vec2 a, Vec2 b, double ta, double tb, double t) {
  const double u = (t - ta) / (tb - ta);
  return Vec2{a.x + (b.x - a.x) * u, a.z + (b.z - a.z) * u};
}

// One segment of the centripetal curve (p1 to p2).
Vec2 catmull_rom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t) {
  auto knot = [](double ti, Vec2 a, Vec2 b) { return ti + std::sqrt(std::hypot(b.x - a.x, b.z - a.z)); };
  const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const double tt = t1 + (t2 - t1) * t;
  const Vec2 a1 = lerp(p0, p1, t0, t1, tt), a2 = lerp(p1, p2, t1, t2, tt), a3 = lerp(p2, p3, t2, t3, tt);
  const Vec2 b1 = lerp(a1, a2, t0, t2, tt), b2 = lerp(a2, a3, t1, t3, tt);
  return lerp(b1, b2, t1, t2, tt);
}

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The hills the terrain would have without the road.
double natural_height(double x, double z) {
  double h = 3.0 * std::sin(0.021 * x + 0.7) * std::cos(0.017 * z - 0.4) + 2.2 * std::sin(0.043 * x - 0.031 * z + 1.9) +
             1.2 * std::sin(0.09 * x + 0.3) * std::sin(0.075 * z + 1.1);
  // Mountains along the map's edge, their crest broken up by two waves.
  const double r = std::max(std::fabs(x), std::fabs(z));
  const double crest = 0.75 + 0.15 * std::sin(0.11 * x + 0.05 * z) + 0.1 * std::sin(0.23 * z - 0.07 * x + 2.0);
  h += 42.0 * smoothstep(108, 158, r) * crest;
  return h;
}

struct Course {
  std::vector<CourseSample> samples;
  double length = 0;
  // Centre-line samples bucketed in square cells for the nearest search.
  static constexpr double kCell = 10.0;
  static constexpr int kCells = int(2 * kMapHalf / kCell) + 2;
  std::vector<std::vector<int>> buckets;

  int cell_of(double v) const { return std::clamp(int(std::floor((v + kMapHalf) / kCell)), 0, kCells - 1); }

  Course() {
    // A fine polyline first, then points every kSampleStep metres along it.
    const int n = int(kControl.size());
    std::vector<Vec2> fine;
    for (int i = 0; i < n; ++i) {
      auto at = [&](int k) {
        const Vec2 c = kControl[size_t((k % n + n) % n)];
        return Vec2{c.x * kControlScale, c.z * kControlScale};
      };
      for (int k = 0; k < 400; ++k) fine.push_back(catmull_rom(at(i - 1), at(i), at(i + 1), at(i + 2), k / 400.0));
    }
    fine.push_back(fine.front());
    std::vector<double> cumulative(fine.size(), 0);
    for (size_t i = 1; i < fine.size(); ++i)
      cumulative[i] = cumulative[i - 1] + std::hypot(fine[i].x - fine[i - 1].x, fine[i].z - fine[i - 1].z);
    length = cumulative.back();
    const int count = int(std::floor(length / kSampleStep));
    length = count * kSampleStep;  // the last sample is one step before the first
    const double stretch = cumulative.back() / length;
    size_t j = 0;
    for (int k = 0; k < count; ++k) {
      const double target = k * kSampleStep * stretch;
      while (j + 1 < fine.size() && cumulative[j + 1] < target) ++j;
      CourseSample s;
      s.p = lerp(fine[j], fine[j + 1], cumulative[j], cumulative[j + 1], target);
      s.s = k * kSampleStep;
      samples.push_back(s);
    }
    // Tangents, headings and curvature from the neighbours.
    for (int k = 0; k < count; ++k) {
      const Vec2 a = samples[size_t((k + count - 1) % count)].p, b = samples[size_t((k + 1) % count)].p;
      const double len = std::hypot(b.x - a.x, b.z - a.z);
      CourseSample& s = samples[size_t(k)];
      s.forward = Vec2{(b.x - a.x) / len, (b.z - a.z) / len};
      s.heading = std::atan2(-s.forward.x, s.forward.z);
    }
    for (int k = 0; k < count; ++k) {
      double dh = samples[size_t((k + 1) % count)].heading - samples[size_t((k + count - 1) % count)].heading;
      while (dh > kPi) dh -= 2 * kPi;
      while (dh < -kPi) dh += 2 * kPi;
      samples[size_t(k)].curvature = dh / (2 * kSampleStep);
    }
    // The road's profile: the hills under the centre line, averaged over
    // 80 m so that the road rises and falls gently.
    std::vector<double> raw(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) raw[size_t(k)] = natural_height(samples[size_t(k)].p.x, samples[size_t(k)].p.z);
    const int half = int(40.0 / kSampleStep);
    for (int k = 0; k < count; ++k) {
      double sum = 0;
      for (int d = -half; d <= half; ++d) sum += raw[size_t(((k + d) % count + count) % count)];
      samples[size_t(k)].height = sum / (2 * half + 1);
    }
    buckets.assign(size_t(kCells * kCells), {});
    for (int k = 0; k < count; ++k)
      buckets[size_t(cell_of(samples[size_t(k)].p.z) * kCells + cell_of(samples[size_t(k)].p.x))].push_back(k);
  }

  int nearest_index(Vec2 p, double& best) const {
    const int cx = cell_of(p.x), cz = cell_of(p.z);
    int found = -1;
    best = 1e30;
    for (int ring = 0; ring < kCells; ++ring) {
      // Every sample of a ring is at least (ring - 1) cells away.
      if (found >= 0 && (ring - 1) * kCell > std::sqrt(best)) break;
      for (int z = cz - ring; z <= cz + ring; ++z)
        for (int x = cx - ring; x <= cx + ring; ++x) {
          if (std::max(std::abs(x - cx), std::abs(z - cz)) != ring) continue;
          if (x < 0 || z < 0 || x >= kCells || z >= kCells) continue;
          for (int k : buckets[size_t(z * kCells + x)]) {
            const Vec2 q = samples[size_t(k)].p;
            const double d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
            if (d < best) {
              best = d;
              found = k;
            }
          }
        }
    }
    best = std::sqrt(best);
    return found;
  }
};

const Course& course() {
  static const Course c;
  return c;
}

double wrap_s(double s) {
  const double l = course().length;
  s = std::fmod(s, l);
  return s < 0 ? s + l : s;
}

// A small deterministic generator for the placements.
struct Random {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  }
};

}  // namespace

const std::vector<CourseSample>& centre_line() { return course().samples; }
double course_length() { return course().length; }

CourseSample course_at(double s) {
  const auto& v = course().samples;
  const double w = wrap_s(s) / kSampleStep;
  const int k = int(std::floor(w));
  const double f = w - k;
  const CourseSample& a = v[size_t(k % int(v.size()))];
  const CourseSample& b = v[size_t((k + 1) % int(v.size()))];
  CourseSample out = a;
  out.p = Vec2{a.p.x + (b.p.x - a.p.x) * f, a.p.z + (b.p.z - a.p.z) * f};
  out.s = wrap_s(s);
  out.height = a.height + (b.height - a.height) * f;
  double dh = b.heading - a.heading;
  while (dh > kPi) dh -= 2 * kPi;
  while (dh < -kPi) dh += 2 * kPi;
  out.heading = a.heading + dh * f;
  out.forward = Vec2{-std::sin(out.heading), std::cos(out.heading)};
  out.curvature = a.curvature + (b.curvature - a.curvature) * f;
  return out;
}

Nearest nearest(Vec2 p) {
  double d = 0;
  const int k = course().nearest_index(p, d);
  const CourseSample& s = course().samples[size_t(k)];
  const Vec2 r = right_of(s.forward);
  Nearest n;
  n.distance = d;
  n.offset = (p.x - s.p.x) * r.x + (p.z - s.p.z) * r.z;
  n.s = s.s;
  return n;
}

double terrain_height(double x, double z) {
  const Nearest n = nearest(Vec2{x, z});
  const double road = course_at(n.s).height;
  const double w = smoothstep(kFlatHalfWidth, kFlatHalfWidth + kBlendWidth, n.distance);
  return road + (natural_height(x, z) - road) * w;
}

const std::vector<Gate>& gates() {
  static const std::vector<Gate> g = [] {
    std::vector<Gate> out;
    for (int k = 0; k < kGateCount; ++k) {
      const CourseSample c = course_at(course_length() * k / kGateCount);
      out.push_back(Gate{c.p, c.heading, c.s});
    }
    return out;
  }();
  return g;
}

Placement grid_slot(bool right_lane) {
  const CourseSample c = course_at(-kGridBehind);
  const Vec2 r = right_of(c.forward);
  const double side = right_lane ? kLaneOffset : -kLaneOffset;
  Placement p;
  p.p = Vec2{c.p.x + r.x * side, c.p.z + r.z * side};
  p.heading = c.heading;
  p.height = terrain_height(p.p.x, p.p.z);
  return p;
}

const RivalDrive& rival_drive() {
  static const RivalDrive drive = [] {
    const double length = course_length();
    const int n = int(centre_line().size());
    // The fastest speed at each sample: the cornering limit, then braking
    // before bends and accelerating after them, around the loop twice so
    // that the profile joins up.
    constexpr double kTopSpeed = 29.0, kLateral = 17.0, kAccelerate = 5.0, kBrake = 10.0;
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const double c = std::fabs(centre_line()[size_t(k)].curvature);
      v[size_t(k)] = c > 1e-6 ? std::min(kTopSpeed, std::sqrt(kLateral / c)) : kTopSpeed;
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 1; k <= n; ++k) {
        const double before = v[size_t((k - 1) % n)];
        double& here = v[size_t(k % n)];
        here = std::min(here, std::sqrt(before * before + 2 * kAccelerate * kSampleStep));
      }
      for (int k = n - 1; k >= -1; --k) {
        const double after = v[size_t((k + 1 + n) % n)];
        double& here = v[size_t((k + n) % n)];
        here = std::min(here, std::sqrt(after * after + 2 * kBrake * kSampleStep));
      }
    }
    auto speed_at = [&](double s) {
      const double w = wrap_s(s) / kSampleStep;
      const int k = int(w);
      const double f = w - k;
      return v[size_t(k % n)] * (1 - f) + v[size_t((k + 1) % n)] * f;
    };
    auto place = [&](double s) {
      const CourseSample c = course_at(s);
      const Vec2 r = right_of(c.forward);
      Placement p;
      p.p = Vec2{c.p.x + r.x * kLaneOffset, c.p.z + r.z * kLaneOffset};
      p.heading = c.heading;
      p.height = terrain_height(p.p.x, p.p.z);
      return p;
    };
    constexpr double kTic = 1.0 / 30;
    RivalDrive out;
    // From the grid: full throttle until the profile's speed is reached.
    double s = -kGridBehind, speed = 0;
    out.tics.push_back(place(s));
    while (speed < speed_at(s)) {
      speed = std::min(speed + kAccelerate * kTic, speed_at(s));
      s += speed * kTic;
      out.tics.push_back(place(s));
    }
    // One lap at the profile's pace, its time rounded to whole tics: the
    // lap's clock runs a little faster or slower so that the last tic ends
    // exactly where the lap began. The lap's time against its distance:
    const double lap_start = s;
    std::vector<std::pair<double, double>> table;  // (time, distance)
    table.emplace_back(0.0, 0.0);
    for (double d = 0, time = 0; d < length;) {
      const double step = std::min(0.05, length - d);
      time += step / speed_at(lap_start + d + step / 2);
      d += step;
      table.emplace_back(time, d);
    }
    const double lap_time = table.back().first;
    const int tics = int(std::lround(lap_time / kTic));
    const double rate = lap_time / (tics * kTic);
    out.loop_start = int(out.tics.size());
    size_t j = 0;
    for (int t = 1; t < tics; ++t) {
      const double target = t * kTic * rate;
      while (j + 2 < table.size() && table[j + 1].first < target) ++j;
      const auto& a = table[j];
      const auto& b = table[j + 1];
      const double f = (target - a.first) / (b.first - a.first);
      out.tics.push_back(place(lap_start + a.second + (b.second - a.second) * f));
    }
    out.tics.push_back(out.tics[size_t(out.loop_start - 1)]);  // back where the lap began
    return out;
  }();
  return drive;
}

Placement grandstand() {
  const CourseSample c = course_at(24.0);
  const Vec2 r = right_of(c.forward);
  Placement p;
  p.p = Vec2{c.p.x + r.x * 14.5, c.p.z + r.z * 14.5};
  p.heading = c.heading + kPi / 2;  // facing the road, on its right
  p.height = terrain_height(p.p.x, p.p.z);
  return p;
}

const std::vector<Placement>& trees() {
  static const std::vector<Placement> t = [] {
    std::vector<Placement> out;
    Random rng{20240611u};
    const Placement grid[2] = {grid_slot(false), grid_slot(true)};
    for (int tries = 0; tries < 20000 && out.size() < 48; ++tries) {
      Vec2 p{(rng.next() * 2 - 1) * 128, (rng.next() * 2 - 1) * 128};
      const Nearest n = nearest(p);
      // Beside the road, never on it, and not where the mountains rise.
      if (n.distance < 15 || n.distance > 55) continue;
      if (std::max(std::fabs(p.x), std::fabs(p.z)) > 118) continue;
      bool clear = true;
      for (const Placement& q : out)
        if (std::hypot(q.p.x - p.x, q.p.z - p.z) < 11) clear = false;
      for (const Placement& q : grid)
        if (std::hypot(q.p.x - p.x, q.p.z - p.z) < 25) clear = false;
      const Placement stand = grandstand();
      if (std::hypot(stand.p.x - p.x, stand.p.z - p.z) < 30) clear = false;
      if (!clear) continue;
      Placement tree;
      tree.p = p;
      tree.heading = rng.next() * 2 * kPi;
      tree.kind = int(rng.next() * kTreeKinds) % kTreeKinds;
      tree.scale = 0.8 + 0.5 * rng.next();
      tree.height = terrain_height(p.x, p.z);
      out.push_back(tree);
    }
    return out;
  }();
  return t;
}

}  // namespace demo
