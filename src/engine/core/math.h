// Small value types the whole engine speaks: vectors, rotations and colours.
// Rotations are unit quaternions; Euler angles are degrees, applied Z, then X, then Y (roll, pitch,
// yaw), which is how a first-person view composes its look.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wf {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Exact comparison of floats, with no tolerance; a NaN component makes a vector unequal even to
  // itself.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr Vec3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec3&) const = default;

  constexpr float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  // up x forward = right with this order of terms, and lookRotation() relies on it; swapping the
  // operands flips the sign.
  constexpr Vec3 cross(Vec3 o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  // Multiplies axis by axis, which is how a parent's scale is applied to a child's offset.
  constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr float lengthSquared() const { return dot(*this); }
  float length() const { return std::sqrt(lengthSquared()); }
  // A length of 1e-6 or less, or NaN, gives the zero vector instead of a division; callers can
  // test for that.
  Vec3 normalized() const {
    float len = length();
    return len > 1e-6f ? *this / len : Vec3{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) {
  return v * s;
}
inline float distance(Vec3 a, Vec3 b) {
  return (a - b).length();
}
// t is not clamped: 1.5 goes half the distance beyond b.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}

// The default is the identity. Rotating vectors and inverse() hold only for unit length, so
// normalise a quaternion built by hand or read from outside.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {}; }
  // Quaternions store half the angle: 90 degrees about up gives (0, 0.7071, 0, 0.7071). The axis
  // may have any length above the 1e-6 cut-off of normalized().
  static Quat angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
  }
  // Degrees; applied Z first, then X, then Y.
  static Quat euler(Vec3 degrees) {
    return angleAxis(degrees.y, Vec3::up()) * angleAxis(degrees.x, Vec3::right()) *
           angleAxis(degrees.z, Vec3::forward());
  }
  // Turns +Z onto `forward` and keeps +Y as near to `up` as that allows. Neither argument needs
  // unit length.
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

  // a * b turns by b first, then by a, so a parent's rotation stands on the left. The order
  // matters.
  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Rotates with two cross products instead of a matrix. For 90 degrees about Y and v = (0,0,1), t
  // is (1.4142,0,0); t * w adds (1,0,0) and q x t adds (0,0,-1), leaving (1,0,0).
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = q.cross(v) * 2.0f;
    return v + t * w + q.cross(t);
  }
  // The conjugate, which equals the inverse only at unit length.
  constexpr Quat inverse() const { return {-x, -y, -z, w}; }
  // Removes the drift that repeated products build up; a quaternion near zero becomes the
  // identity.
  Quat normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    return len > 1e-9f ? Quat{x / len, y / len, z / len, w / len} : Quat{};
  }
  bool isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
  }
  // Degrees in [0, 360), the inverse of euler().
  Vec3 eulerAngles() const;
};

// Takes the shorter arc from a to b, with t clamped to 0..1, unlike lerp().
Quat slerp(Quat a, Quat b, float t);
// Between 0 and 180, whichever sign either quaternion has.
float angleBetween(Quat a, Quat b);  // degrees

struct Color {
  // Defaults to opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

constexpr float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
constexpr float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Moves `current` toward `target` as a critically damped spring that never overshoots;
// `velocity` carries the spring's state between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

// Nearest whole number, halves to the even neighbour (24.5 -> 24, 25.5 -> 26).
int roundHalfEven(double v);

}  // namespace wf
