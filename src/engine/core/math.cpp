/*
 * Holds the rotation, smoothing and rounding routines too long for the header. Rotations go in and
 * out as unit quaternions; lookRotation() builds one from an orthonormal frame and eulerAngles()
 * takes one apart into wrapped degrees. The functions keep no state; smoothDamp() leaves its
 * velocity with the caller.
 */
#include "engine/core/math.h"

#include <algorithm>

namespace wf {

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  // normalized() returns zero for a tiny vector, so a missing direction ends as the identity.
  if (f.lengthSquared() < 1e-12f) return {};
  Vec3 r = up.cross(f).normalized();
  // `up` parallel to `forward` has no cross product. Looking straight up, f = (0,1,0), this gives
  // r = (1,0,0) and u = (0,0,-1).
  if (r.lengthSquared() < 1e-12f) r = Vec3::right();
  Vec3 u = f.cross(r);
  // Rotation matrix with columns r, u, f turned into a quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by the largest component, keeping s away from zero. A half turn about Y
  // has trace -1 and m11 = 1, so the m11 branch gets s = 4 and y = 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

static float wrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which must read as 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of Y * X * Z composition.
  float sinX = 2.0f * (w * x - y * z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  // Looking straight up or down, yaw and roll turn about the same line; roll is set to 0 and yaw
  // takes the whole turn. A pitch of -90 leaves as 270.
  if (std::fabs(sinX) > 0.99999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * -kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  }
  return {wrapDegrees(ex), wrapDegrees(ey), wrapDegrees(ez)};
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // Catches a step past the target: from 0 toward 10, an `out` of 10.2 becomes 10 and the spring
  // stops.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (cosTheta < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // Nearly equal rotations make sinTheta too small to divide by, so blend linearly and
  // renormalise.
  if (cosTheta > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(cosTheta);
  float sinTheta = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angleBetween(Quat a, Quat b) {
  // The absolute value treats q and -q as equal, and the cap keeps rounding from handing acos a
  // value above 1. A dot of 0.7071 is 45 degrees of half angle, so 90.
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

// Works for negatives too: -2.5 has floor -3, which is odd, so the result is -2. The rounded value
// must fit an int.
int roundHalfEven(double v) {
  double floorV = std::floor(v);
  double diff = v - floorV;
  long long base = static_cast<long long>(floorV);
  if (diff > 0.5) return static_cast<int>(base + 1);
  if (diff < 0.5) return static_cast<int>(base);
  return static_cast<int>(base % 2 == 0 ? base : base + 1);
}

}  // namespace wf
