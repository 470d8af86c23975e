/*
 * Maps window points to game pixels, tests points against drag regions for the platform's hit-test
 * hook, and moves, sizes and fullscreens the window through the platform. A region test maps the
 * point into the region's space through the inverse of its 3x3 transform. It then measures the
 * signed distance to the region's outline, which is negative inside by even-odd ray crossings,
 * adjusts that by grow and outline width, and may invert the result. An outline is either a
 * polygon of points or a closed chain of line, quadratic and cubic segments, with each cubic taken
 * as its straight chord. Window moves carry fractional remainders from one update to the next.
 */
#include "engine/window_drag.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/platform.hpp"

namespace travune {
namespace {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point operator*(double s, Point a) {
  return {s * a.x, s * a.y};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
double length(Point a) {
  return std::hypot(a.x, a.y);
}
Point toPoint(Vec2 v) {
  return {v.x, v.y};
}

// Projects p onto a-b with the parameter clamped to the segment, and a zero-length segment
// measures to a. For p (2,1) against (0,0)-(4,0): t is 0.5, the nearest point is (2,0), and the
// distance is 1.
double distanceToLine(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double lengthSquared = dot(ab, ab);
  double t = lengthSquared > 0.0 ? dot(p - a, ab) / lengthSquared : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return length(p - (a + t * ab));
}

// Even-odd crossing of the ray from p toward +x by the line a-b. Half-open in y, so a ray
// through a shared end point counts it once.
bool lineCrossesRay(Point p, Point a, Point b) {
  // Horizontal edges and edges wholly above or below p fail here, so the division below never has
  // b.y equal to a.y.
  if ((a.y > p.y) == (b.y > p.y)) {
    return false;
  }
  // The strict comparison counts only crossings to the right of p.
  const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
  return p.x < x;
}

// Real roots of t^3 + b t^2 + c t + d = 0 by Cardano's method.
int solveCubic(double b, double c, double d, std::array<double, 3>& roots) {
  // Substituting t = u - b/3 gives the depressed cubic u^3 + p u + q = 0.
  const double p = c - b * b / 3.0;
  const double q = 2.0 * b * b * b / 27.0 - b * c / 3.0 + d;
  const double shift = -b / 3.0;
  const double discriminant = q * q / 4.0 + p * p * p / 27.0;
  // A positive discriminant means one real root. Reaching the p == 0 test forces q to 0 as well, a
  // triple root at shift. Otherwise p is negative and the trigonometric form gives three roots;
  // for t^3 - t, p is -1, q is 0, r is sqrt(1/3), phi is pi/6, and the roots come out 1, 0 and -1.
  if (discriminant > 0.0) {
    const double s = std::sqrt(discriminant);
    roots[0] = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) + shift;
    return 1;
  }
  if (p == 0.0) {
    roots[0] = shift;
    return 1;
  }
  const double r = std::sqrt(-p / 3.0);
  // The clamp keeps rounding from pushing the argument outside acos's domain.
  const double cosine = std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0);
  const double phi = std::acos(cosine) / 3.0;
  for (int k = 0; k < 3; ++k) {
    roots[static_cast<std::size_t>(k)] =
        2.0 * r * std::cos(phi - 2.0 * std::numbers::pi * k / 3.0) + shift;
  }
  return 3;
}

struct Quadratic {
  Point p0, p1, p2;

  Point at(double t) const {
    const double u = 1.0 - t;
    // Bernstein form of the quadratic.
    return u * u * p0 + 2.0 * u * t * p1 + t * t * p2;
  }
  // p0 - 2 p1 + p2 is zero exactly when p1 is the midpoint of p0 and p2; a squared length under
  // 1e-9 is treated as a straight chord.
  Point curvature() const { return p0 - 2.0 * p1 + p2; }
  bool isStraight() const { return dot(curvature(), curvature()) < 1e-9; }
};

double distanceToQuadratic(Point p, const Quadratic& q) {
  if (q.isStraight()) {
    return distanceToLine(p, q.p0, q.p2);
  }
  // B(t) = p0 + 2 t a + t^2 c; the nearest point zeroes (B(t) - p) . B'(t).
  const Point a = q.p1 - q.p0;
  const Point c = q.curvature();
  const Point m = q.p0 - p;
  const double k3 = dot(c, c);
  const double k2 = 3.0 * dot(a, c);
  const double k1 = 2.0 * dot(a, a) + dot(m, c);
  const double k0 = dot(m, a);
  std::array<double, 3> roots{};
  const int count = solveCubic(k2 / k3, k1 / k3, k0 / k3, roots);
  // The end points seed the minimum, since the nearest point can be an end and roots clamped into
  // [0, 1] land there.
  double best = std::min(length(p - q.p0), length(p - q.p2));
  for (int i = 0; i < count; ++i) {
    const double t = std::clamp(roots[static_cast<std::size_t>(i)], 0.0, 1.0);
    best = std::min(best, length(p - q.at(t)));
  }
  return best;
}

// Crossings of the ray from p toward +x by a quadratic. The curve is split where y turns, and
// each stretch monotone in y counts as a line does (half-open in y), so a ray grazing the turn
// or passing through a joint counts consistently with the neighbouring segments.
int quadraticRayCrossings(Point p, const Quadratic& q) {
  if (q.isStraight()) {
    return lineCrossesRay(p, q.p0, q.p2) ? 1 : 0;
  }
  // y(t) = a t^2 + b t + c, with c = y0 - p.y
  const double a = q.p0.y - 2.0 * q.p1.y + q.p2.y;
  const double b = 2.0 * (q.p1.y - q.p0.y);
  const double c = q.p0.y - p.y;
  std::array<double, 3> bounds{0.0, 1.0, 1.0};
  std::size_t stretches = 1;
  if (a != 0.0) {
    const double turn = -b / (2.0 * a);
    // Only a turn strictly inside (0, 1) splits the curve; otherwise one stretch spans [0, 1] and
    // the third bound goes unused.
    if (turn > 0.0 && turn < 1.0) {
      bounds = {0.0, turn, 1.0};
      stretches = 2;
    }
  }
  int crossings = 0;
  for (std::size_t i = 0; i < stretches; ++i) {
    const double t0 = bounds[i];
    const double t1 = bounds[i + 1];
    const double y0 = q.at(t0).y;
    const double y1 = q.at(t1).y;
    // The same half-open test lineCrossesRay uses, applied to the stretch's ends.
    if ((y0 > p.y) == (y1 > p.y)) {
      continue;
    }
    // The stretch crosses p.y exactly once; find where.
    double t = 0.0;
    // Nearly linear y uses the linear root. Otherwise the root closer to the stretch, measured as
    // the distance to its own clamp, is the one inside it, and the clamp below absorbs rounding.
    if (std::fabs(a) < 1e-12) {
      t = -c / b;
    } else {
      const double s = std::sqrt(std::max(b * b - 4.0 * a * c, 0.0));
      const double r0 = (-b - s) / (2.0 * a);
      const double r1 = (-b + s) / (2.0 * a);
      t = std::fabs(r0 - std::clamp(r0, t0, t1)) <= std::fabs(r1 - std::clamp(r1, t0, t1)) ? r0
                                                                                           : r1;
    }
    if (q.at(std::clamp(t, t0, t1)).x > p.x) {
      ++crossings;
    }
  }
  return crossings;
}

struct Outline {
  // Starting at infinity lets the first edge always set it.
  double distance = std::numeric_limits<double>::infinity();
  int crossings = 0;

  void addLine(Point p, Point a, Point b) {
    distance = std::min(distance, distanceToLine(p, a, b));
    crossings += lineCrossesRay(p, a, b) ? 1 : 0;
  }
};

double signedDistanceToPoints(Point p, const std::vector<Vec2>& points) {
  // One point or two give an unsigned distance, so they never test as inside. Three or more form a
  // closed polygon, and the modulo wraps the last edge to the first point.
  if (points.size() == 1) {
    return length(p - toPoint(points[0]));
  }
  if (points.size() == 2) {
    return distanceToLine(p, toPoint(points[0]), toPoint(points[1]));
  }
  Outline outline;
  for (std::size_t i = 0; i < points.size(); ++i) {
    outline.addLine(p, toPoint(points[i]), toPoint(points[(i + 1) % points.size()]));
  }
  // An odd crossing count means p is inside, so the distance is negated.
  return outline.crossings % 2 == 1 ? -outline.distance : outline.distance;
}

double signedDistanceToCurve(Point p, const std::vector<CurveSegment>& segments) {
  // regionContains calls this only with non-empty segments, which front() below relies on.
  Outline outline;
  Point end;
  for (const CurveSegment& segment : segments) {
    const Point start = toPoint(segment.p0);
    if (segment.kind == CurveKind::linear) {
      end = toPoint(segment.p1);
      outline.addLine(p, start, end);
    } else if (segment.kind == CurveKind::quadratic) {
      const Quadratic q{start, toPoint(segment.p1), toPoint(segment.p2)};
      end = q.p2;
      outline.distance = std::min(outline.distance, distanceToQuadratic(p, q));
      outline.crossings += quadraticRayCrossings(p, q);
    } else {
      // Cubic curves (and unknown kinds) count as the straight line to their end point.
      end = toPoint(segment.p3);
      outline.addLine(p, start, end);
    }
  }
  // The boundary closes from the last end back to the first start, as the renderer draws it.
  const Point first = toPoint(segments.front().p0);
  // Exact comparison: the closing edge is added only when the chain leaves a gap.
  if (end.x != first.x || end.y != first.y) {
    outline.addLine(p, end, first);
  }
  return outline.crossings % 2 == 1 ? -outline.distance : outline.distance;
}

// The sample point in region space: through the inverse of the region's transform, with a
// singular transform taken as the identity. Empty when the point maps to infinity.
std::optional<Point> toRegionSpace(const Mat3& m, Vec2 point) {
  // Inverts m by cofactors. With rows (1,0,tx), (0,1,ty), (0,0,1), the determinant is 1, w is 1,
  // and (x, y) maps to (x - tx, y - ty).
  const double a = m[0], b = m[1], c = m[2];
  const double d = m[3], e = m[4], f = m[5];
  const double g = m[6], h = m[7], i = m[8];
  const double cofactor0 = e * i - f * h;
  const double cofactor1 = f * g - d * i;
  const double cofactor2 = d * h - e * g;
  const double determinant = a * cofactor0 + b * cofactor1 + c * cofactor2;
  if (determinant == 0.0) {
    return Point{point.x, point.y};
  }
  // Adjugate / determinant, applied to (x, y, 1).
  const double inv[9] = {cofactor0,     c * h - b * i, b * f - c * e, cofactor1,    a * i - c * g,
                         c * d - a * f, cofactor2,     b * g - a * h, a * e - b * d};
  const double x = point.x;
  const double y = point.y;
  // The third row gives the projective weight; dividing by it handles transforms that are not
  // affine.
  const double w = (inv[6] * x + inv[7] * y + inv[8]) / determinant;
  if (w == 0.0 || !std::isfinite(w)) {
    return std::nullopt;
  }
  return Point{(inv[0] * x + inv[1] * y + inv[2]) / determinant / w,
               (inv[3] * x + inv[4] * y + inv[5]) / determinant / w};
}

bool hitTestThunk(void* context, std::int32_t x, std::int32_t y) {
  // The context is the controller that registered itself in its constructor.
  return static_cast<const WindowDragController*>(context)->hitTest(x, y);
}

}  // namespace

std::optional<PicturePoint> windowPointToGamePixel(std::int32_t windowPixelWidth,
                                                   std::int32_t windowPixelHeight,
                                                   std::int32_t logicalWidth,
                                                   std::int32_t logicalHeight, float density,
                                                   float pointX, float pointY) {
  if (windowPixelWidth <= 0 || windowPixelHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) {
    return std::nullopt;
  }
  // The scale is the largest whole multiple that fits both axes, but 1 when that is 0 or 1, so the
  // viewport can exceed the window and give negative offsets. A 1000x700 window at 256x224 gives
  // scale 3, a 768x672 viewport and offset (116, 14). Point (500, 300) at density 1 becomes (384,
  // 286), which maps to pixel (128, 95) and is inside.
  const std::int32_t fit =
      std::min(windowPixelWidth / logicalWidth, windowPixelHeight / logicalHeight);
  const std::int32_t scale = fit >= 2 ? fit : 1;
  const std::int32_t viewportWidth = logicalWidth * scale;
  const std::int32_t viewportHeight = logicalHeight * scale;
  const std::int32_t offsetX = (windowPixelWidth - viewportWidth) / 2;
  const std::int32_t offsetY = (windowPixelHeight - viewportHeight) / 2;
  auto toPixel = [density](float value) {
    constexpr double kLimit = 1e9;
    return static_cast<std::int32_t>(
        std::clamp(static_cast<double>(value) * static_cast<double>(density), -kLimit, kLimit));
  };
  const std::int32_t px = toPixel(pointX) - offsetX;
  const std::int32_t py = toPixel(pointY) - offsetY;
  const std::int32_t cell = std::max(viewportWidth / logicalWidth, 1);
  PicturePoint result;
  // Points outside the viewport still clamp to the nearest edge pixel, with inside false.
  result.x = std::clamp(px / cell, 0, logicalWidth - 1);
  result.y = std::clamp(py / cell, 0, logicalHeight - 1);
  result.inside = px >= 0 && py >= 0 && px < viewportWidth && py < viewportHeight;
  return result;
}

bool regionContains(const Region& region, Vec2 point) {
  const RegionShape& shape = region.shape;
  // A shape with neither points nor segments matches everywhere before inversion.
  if (shape.points.empty() && shape.segments.empty()) {
    return true;
  }
  const std::optional<Point> mapped = toRegionSpace(shape.transform, point);
  bool inside = false;
  // A point mapping to infinity counts as outside, which invert can still flip.
  if (mapped) {
    const double distance = shape.segments.empty() ? signedDistanceToPoints(*mapped, shape.points)
                                                   : signedDistanceToCurve(*mapped, shape.segments);
    double value = distance - shape.grow;
    if (shape.outlineWidth > 0.0f) {
      // A positive width turns the region into a band around the grown boundary. Distance 3, grow
      // 1 and width 6 give |2| - 3 = -1, so the point is inside.
      value = std::fabs(value) - shape.outlineWidth / 2.0;
    }
    inside = value <= 0.0;
  }
  return shape.invert != 0 ? !inside : inside;
}

WindowDragController::WindowDragController(Platform& platform) : platform_(&platform) {
  platform_->setHitTestHook({&hitTestThunk, this});
}

WindowDragController::~WindowDragController() {
  platform_->setHitTestHook({});
}

void WindowDragController::setDragRegions(std::vector<Region> regions) {
  dragRegions_ = std::move(regions);
}

// Changing or clearing the move drops any carried fraction.
void WindowDragController::setWindowMove(std::optional<WindowMove> move) {
  windowMove_ = std::move(move);
  moveRemainder_ = {};
}

bool WindowDragController::hitTest(std::int32_t x, std::int32_t y) const {
  // Each window pixel is sampled at its centre.
  const Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
  return std::any_of(dragRegions_.begin(), dragRegions_.end(),
                     [&](const Region& region) { return regionContains(region, centre); });
}

void WindowDragController::update(const InputSnapshot& snapshot, std::int64_t refreshPeriodNs) {
  if (!windowMove_) {
    return;
  }
  const PlayerInput& player = snapshot.players[0];
  // The action is checked against kActionCount before it is used as a shift. Releasing the held
  // action clears the remainder so that a later press starts fresh.
  if (windowMove_->action >= kActionCount || (player.held >> windowMove_->action & 1u) == 0) {
    moveRemainder_ = {};
    return;
  }
  // Axis sources move 240 pixels per second per unit; a 16'666'667 ns refresh gives a speed of 4,
  // so a stick at 0.3 adds 1.2. Mouse motion is added unscaled.
  const float speed = static_cast<float>(static_cast<double>(refreshPeriodNs) / 1e9 * 240.0);
  AxisPair move = moveRemainder_;
  auto add = [&](AxisPair v, float scale) {
    move.x += v.x * scale;
    move.y += v.y * scale;
  };
  for (MoveSource source : windowMove_->sources) {
    switch (source) {
      case MoveSource::mouseMotion:
        add(player.devices.mouseMotion, 1.0f);
        break;
      case MoveSource::leftStick:
        add(player.devices.leftStick, speed);
        break;
      case MoveSource::rightStick:
        add(player.devices.rightStick, speed);
        break;
      case MoveSource::dpad:
        add(player.devices.dpad, speed);
        break;
      default:
        break;
    }
  }
  // trunc rounds toward zero, so -1.7 steps -1 and carries -0.7, while 1.2 steps 1 and carries
  // 0.2.
  const float stepX = std::trunc(move.x);
  const float stepY = std::trunc(move.y);
  moveRemainder_ = {move.x - stepX, move.y - stepY};
  if (stepX == 0.0f && stepY == 0.0f) {
    return;
  }
  const IntPoint position = platform_->windowPosition();
  platform_->setWindowPosition(position.x + static_cast<std::int32_t>(stepX),
                               position.y + static_cast<std::int32_t>(stepY));
}

void WindowDragController::setWindowSize(std::int32_t width, std::int32_t height) {
  // Only a size that differs from the last one sent reaches the platform; the first call always
  // does.
  if (lastWindowSize_ && lastWindowSize_->first == width && lastWindowSize_->second == height) {
    return;
  }
  lastWindowSize_ = std::pair{width, height};
  platform_->setWindowSize(width, height);
}

void WindowDragController::setFullscreen(bool on) {
  // Repeated calls with the same state are not forwarded to the platform.
  if (lastFullscreen_ == on) {
    return;
  }
  lastFullscreen_ = on;
  platform_->setFullscreen(on);
}

}  // namespace travune
