// The small vector maths of the tools and the house generator, in double
// for the tools' checks and in float where the generator's bytes must come
// out the same on every machine.
#pragma once

#include <cmath>

template <typename T> struct Vector3 { T x, y, z; };
using Vec3 = Vector3<double>;

template <typename T> Vector3<T> add(Vector3<T> a, Vector3<T> b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename T> Vector3<T> sub(Vector3<T> a, Vector3<T> b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename T, typename Scalar> Vector3<T> times(Vector3<T> a, Scalar f) {
    T s = (T)f;
    return {a.x * s, a.y * s, a.z * s};
}
template <typename T> Vector3<T> cross(Vector3<T> a, Vector3<T> b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T> T dot(Vector3<T> a, Vector3<T> b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T> Vector3<T> operator+(Vector3<T> a, Vector3<T> b) {
    return add(a, b);
}
template <typename T> Vector3<T> operator-(Vector3<T> a, Vector3<T> b) {
    return sub(a, b);
}
template <typename T, typename Scalar> Vector3<T> operator*(Vector3<T> a, Scalar f) {
    return times(a, f);
}
template <typename T> T length(Vector3<T> a) {
    return std::sqrt(dot(a, a));
}

// A point of the map, three floats, in double.
inline Vec3 pointAt(const float* p) {
    return {p[0], p[1], p[2]};
}

// Whether every one of count values is a finite number: the map reader
// takes "nan", "inf" and numbers too large for a float as they come.
bool allFinite(const float* values, int count);
