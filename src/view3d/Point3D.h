#pragma once

#include <cmath>
#include <limits>

/// A model point or vector of the 3D view; a default point is undefined (every component the
/// lowest finite float).
struct Point3D
{
    static constexpr float kUndefined = std::numeric_limits<float>::lowest();

    float x = kUndefined;
    float y = kUndefined;
    float z = kUndefined;

    Point3D() = default;
    constexpr Point3D(float x, float y, float z) : x(x), y(y), z(z) {}

    [[nodiscard]] bool IsUndefined() const
    {
        return x == kUndefined && y == kUndefined && z == kUndefined;
    }
    Point3D& operator+=(const Point3D& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    /// Each component times factor, into out.
    void Scale(double factor, Point3D& out) const
    {
        out.x = float(x * factor);
        out.y = float(y * factor);
        out.z = float(z * factor);
    }
    /// To unit length; a unit vector stays as it is and a zero vector stays zero.
    void Normalize()
    {
        const float squared = x * x + y * y + z * z;
        if (squared == 1.0f)
            return;
        const float length = std::sqrt(squared);
        if (length > 0.0f)
        {
            const float inverse = 1.0f / length;
            x *= inverse;
            y *= inverse;
            z *= inverse;
        }
    }
    bool operator==(const Point3D&) const = default;
};

[[nodiscard]] inline Point3D Cross(const Point3D& a, const Point3D& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

[[nodiscard]] inline Point3D UnitCross(const Point3D& a, const Point3D& b)
{
    Point3D c = Cross(a, b);
    c.Normalize();
    return c;
}

/// A colour of the 3D view: red, green and blue in [0, 1].
struct Color3D
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};
