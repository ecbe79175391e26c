// Vec2: a pair of floats for world positions, velocities and offsets, with the
// few operators the gameplay needs. Plain record; all-zero is (0, 0).
#pragma once

#include <cmath>

struct Vec2 {
  float x;  // units to the right
  float y;  // units downward
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
inline Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
inline Vec2& operator+=(Vec2& a, Vec2 b) {
  a.x += b.x;
  a.y += b.y;
  return a;
}
inline Vec2& operator-=(Vec2& a, Vec2 b) {
  a.x -= b.x;
  a.y -= b.y;
  return a;
}
inline Vec2& operator*=(Vec2& a, float s) {
  a.x *= s;
  a.y *= s;
  return a;
}
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// a / |a|, or (0, 0) when a has length 0.
inline Vec2 normalize_or_zero(Vec2 a) {
  float len = length(a);
  return len == 0 ? Vec2{0, 0} : a / len;
}
