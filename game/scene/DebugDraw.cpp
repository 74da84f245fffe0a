/*
 * Draws wireframe shapes as line segments, either as debug lines with a duration and depth test or
 * as gizmo lines in the current gizmo colour. Each shape's geometry is written against a Pen,
 * which picks the family and sends the segments to the current sink, by default the one that
 * forwards to the engine. Gizmo shapes save the gizmo colour, set their own and put the old one
 * back when done. Separate from the drawing, two functions list the public methods of a runtime
 * class as text.
 */
#include "game/scene/DebugDraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/managed/Metadata.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Gizmos.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using V3 = Z::Vector3;
using Col = Z::Color;

void DebugLineSink::Line(V3 from, V3 to, Col color, float duration, bool depthTest)
{
    Z::Debug::DrawLine(from, to, color, duration, depthTest);
}
void DebugLineSink::Ray(V3 from, V3 direction, Col color, float duration, bool depthTest)
{
    Z::Debug::DrawRay(from, direction, color, duration, depthTest);
}
void DebugLineSink::GizmoLine(V3 from, V3 to) { Z::Gizmos::DrawLine(from, to); }
void DebugLineSink::GizmoRay(V3 from, V3 direction) { Z::Gizmos::DrawRay(from, direction); }
Col DebugLineSink::GetGizmoColor() { return Z::Gizmos::get_color(); }
void DebugLineSink::SetGizmoColor(Col color) { Z::Gizmos::set_color(color); }

namespace
{
DebugLineSink s_EngineSink;
// Not null at any time, since SetSink swaps a null for the engine sink, so the drawing code uses
// it without a check.
DebugLineSink* s_Sink = &s_EngineSink;

const Col kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const V3 kUp(0.0f, 1.0f, 0.0f);

// Lets a colour left at all zeros show up as white. Only the full zero value is swapped: black
// with alpha 1 stays black.
Col WhiteIfClear(Col c)
{
    return c == Col(0.0f, 0.0f, 0.0f, 0.0f) ? kWhite : c;
}

// One family's way of drawing a segment: debug lines in a colour, with a
// duration and depth test, or gizmo lines in the gizmo colour.
struct Pen
{
    bool gizmo;
    Col color;
    float duration;
    bool depthTest;

    // The gizmo branch ignores the pen's own colour, so the gizmo colour must already be set on
    // the sink when this is called.
    void Line(V3 a, V3 b) const
    {
        if (gizmo)
            s_Sink->GizmoLine(a, b);
        else
            s_Sink->Line(a, b, color, duration, depthTest);
    }
    void Ray(V3 a, V3 d) const
    {
        if (gizmo)
            s_Sink->GizmoRay(a, d);
        else
            s_Sink->Ray(a, d, color, duration, depthTest);
    }
    // The family's own circle shape.
    void Circle(V3 position, V3 up, float radius) const
    {
        // Goes through the public functions so that a circle inside a larger shape follows the
        // same rules as one drawn alone: a clear colour turns white, and the gizmo form sets and
        // restores the colour by itself.
        if (gizmo)
            DebugDraw::CircleGizmo(position, up, color, radius);
        else
            DebugDraw::Circle(position, up, color, radius, duration, depthTest);
    }
};

Pen LinePen(Col color, float duration, bool depthTest)
{
    return Pen{false, color, duration, depthTest};
}
// Duration and depth test are fillers here, because gizmo drawing does not read them. The colour
// is still needed for circles and cylinders, which set it themselves.
Pen GizmoPen(Col color)
{
    return Pen{true, color, 0.0f, false};
}

// Saves the gizmo colour on the way in and puts it back on the way out.
struct GizmoColorScope
{
    // Read from the sink during construction, so the scope must be created before the new colour
    // is set. The destructor writes to whatever sink is current then, so the sink must not be
    // swapped while a scope is open.
    Col saved = s_Sink->GetGizmoColor();
    ~GizmoColorScope() { s_Sink->SetGizmoColor(saved); }
};

// A vector perpendicular to u of u's length, and the third axis of the
// wanted length.
void Axes(V3 u, float length, V3* f, V3* r)
{
    *f = V3::Slerp(u, -u, 0.5f);
    *r = V3::Cross(u, *f).get_normalized() * length;
}

void DrawAxisCross(const Pen& p, V3 position, float size)
{
    const float half = size * 0.5f;
    // Each ray starts half a size out on the positive side and runs the full size back through the
    // position. With size 2 at the origin the first goes from (0, 1, 0) to (0, -1, 0).
    for (V3 a : {V3(0, 1, 0), V3(1, 0, 0), V3(0, 0, 1)})
        p.Ray(position + a * half, -a * size);
}

void DrawBox(const Pen& p, Z::Bounds b)
{
    const V3 c = b.m_Center, e = b.m_Extents;
    // Turns three signs into a corner. Extents are half sizes, so centre (0, 1, 0) with extents
    // (2, 1, 3) puts k(1, 1, -1) at (2, 2, -3). The edges follow as four on top, four upright and
    // four at the bottom.
    auto k = [&](float x, float y, float z) { return c + V3(e.x * x, e.y * y, e.z * z); };
    p.Line(k(1, 1, 1), k(-1, 1, 1));
    p.Line(k(1, 1, 1), k(1, 1, -1));
    p.Line(k(-1, 1, 1), k(-1, 1, -1));
    p.Line(k(1, 1, -1), k(-1, 1, -1));
    p.Line(k(1, 1, 1), k(1, -1, 1));
    p.Line(k(1, 1, -1), k(1, -1, -1));
    p.Line(k(-1, 1, 1), k(-1, -1, 1));
    p.Line(k(-1, 1, -1), k(-1, -1, -1));
    p.Line(k(1, -1, 1), k(-1, -1, 1));
    p.Line(k(1, -1, 1), k(1, -1, -1));
    p.Line(k(-1, -1, 1), k(-1, -1, -1));
    p.Line(k(-1, -1, -1), k(1, -1, -1));
}

// Draws a box given in local space. The centre offset is added before toWorld runs, so it turns
// and scales with the space.
template<class ToWorld>
void DrawLocalBox(const Pen& p, V3 size, V3 centre, ToWorld toWorld)
{
    // Size is the full width, hence the half: size (2, 4, 6) around a zero centre puts k(1, -1, 1)
    // at (1, -2, 3).
    auto k = [&](float x, float y, float z) { return toWorld(centre + V3(size.x * x, size.y * y, size.z * z) * 0.5f); };
    const V3 mmm = k(-1, -1, -1), pmm = k(1, -1, -1), pmp = k(1, -1, 1), mmp = k(-1, -1, 1);
    const V3 mpm = k(-1, 1, -1), ppm = k(1, 1, -1), ppp = k(1, 1, 1), mpp = k(-1, 1, 1);
    // The eight corners are converted once and shared by the twelve edges: the ring at low y, the
    // ring at high y, then the four uprights.
    p.Line(mmm, pmm);
    p.Line(pmm, pmp);
    p.Line(pmp, mmp);
    p.Line(mmp, mmm);
    p.Line(mpm, ppm);
    p.Line(ppm, ppp);
    p.Line(ppp, mpp);
    p.Line(mpp, mpm);
    p.Line(mmm, mpm);
    p.Line(pmm, ppm);
    p.Line(pmp, ppp);
    p.Line(mmp, mpp);
}

void DrawCircleSegments(const Pen& p, V3 position, V3 up, float radius)
{
    // Only the direction of up matters; its length is replaced by the radius, so that both axes of
    // the circle come out at that length.
    const V3 u = up.get_normalized() * radius;
    V3 f, r;
    Axes(u, radius, &f, &r);
    V3 last = position + r;
    // Both 0 and 360 are included, so the sink gets 91 segments and the last one closes the ring
    // at its starting point.
    for (int degrees = 0; degrees <= 360; degrees += 4)
    {
        const float a = static_cast<float>(degrees) * 0.017453292f;
        const V3 next = position + r * std::cos(a) + f * std::sin(a);
        p.Line(last, next);
        last = next;
    }
}

// Draws three rings, at both ends and halfway, then four side lines and two crossing diameters at
// each end. It looks after the gizmo colour itself, so its caller does not wrap it in
// InGizmoColor.
void DrawCylinder(const Pen& p, V3 start, V3 end, float radius, bool circlesFirst)
{
    const V3 up = (end - start).get_normalized() * radius;
    V3 f, r;
    Axes(up, radius, &f, &r);
    auto circles = [&] {
        p.Circle(start, up, radius);
        p.Circle(end, -up, radius);
        p.Circle((start + end) * 0.5f, up, radius);
    };
    if (circlesFirst)
        circles();
    // Held by pointer because only the gizmo family needs a scope; a debug line cylinder leaves
    // the gizmo colour alone. It lives to the end of the function, so the old colour returns after
    // the last line.
    std::unique_ptr<GizmoColorScope> scope;
    if (p.gizmo)
    {
        scope = std::make_unique<GizmoColorScope>();
        s_Sink->SetGizmoColor(p.color);
    }
    if (!circlesFirst)
        circles();
    p.Line(start + r, end + r);
    p.Line(start - r, end - r);
    p.Line(start + f, end + f);
    p.Line(start - f, end - f);
    p.Line(start - r, start + r);
    p.Line(start - f, start + f);
    p.Line(end - r, end + r);
    p.Line(end - f, end + f);
}

// The apex is at position and the base plane lies at the tip of direction. The angle is measured
// from the axis to the side, so 45 makes a cone 90 degrees wide.
void DrawCone(const Pen& p, V3 position, V3 direction, float angle)
{
    const float length = direction.get_magnitude();
    V3 f, r;
    Axes(direction, length, &f, &r);
    const V3 n = direction.get_normalized();
    // The slerps run from the axis to a perpendicular, a quarter turn, so the angle as a share of
    // 90 is their parameter: 15 degrees gives about 0.167.
    const float t = angle / 90.0f;
    // One side line is enough to find the slant length, because the other three make the same
    // angle with the axis.
    const V3 g = V3::Slerp(direction, f, t);
    const Z::Plane base(-n, position + direction);
    // From 90 degrees on the turned axis lies in the base plane: rounding
    // in the slerp must not turn "parallel" into a hit far away.
    float d = 0.0f;
    if (t < 1.0f)
        base.Raycast(Z::Ray(position, g), &d);
    for (V3 v : {f, -f, r, -r})
        p.Ray(position, V3::Slerp(direction, v, t).get_normalized() * d);
    // The point where the side meets the base, seen from the apex. Its distance from the axis tip
    // is the base radius: a direction of length 3 at 45 degrees has a slant of about 4.24 and a
    // radius of 3, and the ring halfway has 1.5. When d stays 0 the two radii are the length and
    // half of it.
    const V3 along = g.get_normalized() * d;
    p.Circle(position + direction, n, (direction - along).get_magnitude());
    p.Circle(position + direction * 0.5f, n, (direction * 0.5f - along * 0.5f).get_magnitude());
}

// Start and end are the outermost tips of the capsule, not the centres of its round caps.
void DrawCapsule(const Pen& p, V3 start, V3 end, float radius)
{
    const V3 up = (end - start).get_normalized() * radius;
    V3 f, r;
    Axes(up, radius, &f, &r);
    // Distance from the middle to each cap centre. Tips at y 0 and 4 with radius 1 give 1, so the
    // centres sit at y 1 and 3 and the caps just reach the tips. If the tips are closer than two
    // radii it is held at 0, both centres fall on the middle and the shape becomes a sphere that
    // reaches past them.
    const float side = std::max(0.0f, (start - end).get_magnitude() * 0.5f - radius);
    const V3 middle = (start + end) * 0.5f;
    const V3 s = middle + (start - middle).get_normalized() * side;
    const V3 e = middle + (end - middle).get_normalized() * side;
    p.Circle(s, up, radius);
    p.Circle(e, -up, radius);
    p.Line(s + r, e + r);
    p.Line(s - r, e - r);
    p.Line(s + f, e + f);
    p.Line(s - f, e - f);
    // Each cap is four quarter arcs of 25 segments, from the side lines to the pole. up has the
    // radius as its length, like the side axes, so the slerps stay on the sphere. The start cap
    // bends towards -up and the end cap towards up.
    for (int i = 1; i <= 25; ++i)
    {
        const float a = static_cast<float>(i) / 25.0f, b = static_cast<float>(i - 1) / 25.0f;
        for (V3 v : {r, -r, f, -f})
            p.Line(s + V3::Slerp(v, -up, a), s + V3::Slerp(v, -up, b));
        for (V3 v : {r, -r, f, -f})
            p.Line(e + V3::Slerp(v, up, a), e + V3::Slerp(v, up, b));
    }
}

// Runs a gizmo shape in its colour and restores the gizmo colour after.
template<class Draw>
void InGizmoColor(Col color, Draw draw)
{
    // Declared before the colour changes and destroyed after draw returns, so scopes can nest: a
    // circle inside another gizmo shape hands back that shape's colour.
    GizmoColorScope scope;
    s_Sink->SetGizmoColor(color);
    draw(GizmoPen(color));
}

// A missing type or class prints as Void, which covers methods that return nothing. Names come
// without their namespace, and a by-ref type gets a trailing &, as in Vector3&.
std::string TypeName(const rt::RuntimeType* t)
{
    if (t == nullptr || t->klass == nullptr)
        return "Void";
    return t->klass->name + (t->byRef ? "&" : "");
}

// Adds one line per public method, the class's own first and then those of each parent in turn.
// Names are not compared, so a method that both a class and its parent list appears twice.
void AppendMethods(std::string& out, const rt::RuntimeClass* klass, bool fullSignatures)
{
    // The access level is a number in the low three bits, not a flag of its own, so the other bits
    // have to be masked off before comparing it.
    constexpr uint32_t kAccessMask = 0x7;
    for (const rt::RuntimeClass* k = klass; k != nullptr; k = k->parent)
    {
        for (const rt::RuntimeMethod* m : k->methods)
        {
            // Inherited statics are not the type's own.
            if ((m->flags & kAccessMask) != rt::kMethodPublic || m->name == ".ctor" || m->name == ".cctor")
                continue;
            if (k != klass && (m->flags & rt::kMethodStatic))
                continue;
            if (fullSignatures)
            {
                // Builds lines such as "Void Simplify(Single)", with a comma and space before each
                // parameter but the first.
                out += TypeName(m->returnType) + " " + m->name + "(";
                for (size_t i = 0; i < m->params.size(); ++i)
                    out += (i ? ", " : "") + TypeName(m->params[i]);
                out += ")";
            }
            else
                out += m->name;
            out += "\n";
        }
    }
}
}  // namespace

// Returns the sink that was in use so that a caller can put it back later. Only the pointer is
// kept, so a sink must stay alive until another replaces it.
DebugLineSink* DebugDraw::SetSink(DebugLineSink* sink)
{
    DebugLineSink* previous = s_Sink;
    s_Sink = sink != nullptr ? sink : &s_EngineSink;
    return previous;
}
DebugLineSink* DebugDraw::GetSink() { return s_Sink; }

// --- Line family ---------------------------------------------------------------------------

void DebugDraw::AxisCross(V3 position, Col color, float size, float duration, bool depthTest)
{
    DrawAxisCross(LinePen(WhiteIfClear(color), duration, depthTest), position, size);
}
void DebugDraw::AxisCross(V3 position, float size, float duration, bool depthTest) { AxisCross(position, kWhite, size, duration, depthTest); }

void DebugDraw::Box(Z::Bounds bounds, Col color, float duration, bool depthTest) { DrawBox(LinePen(color, duration, depthTest), bounds); }
void DebugDraw::Box(Z::Bounds bounds, float duration, bool depthTest) { Box(bounds, kWhite, duration, depthTest); }

void DebugDraw::LocalBox(Z::Transform* transform, V3 size, Col color, V3 centre, float duration, bool depthTest)
{
    DrawLocalBox(LinePen(color, duration, depthTest), size, centre, [&](V3 v) { return transform->TransformPoint(v); });
}
void DebugDraw::LocalBox(Z::Transform* transform, V3 size, V3 centre, float duration, bool depthTest)
{
    LocalBox(transform, size, kWhite, centre, duration, depthTest);
}
void DebugDraw::LocalBox(Z::Matrix4x4 space, V3 size, Col color, V3 centre, float duration, bool depthTest)
{
    // A clear colour turns white here, while the overload that takes a transform uses the colour
    // as given.
    DrawLocalBox(LinePen(WhiteIfClear(color), duration, depthTest), size, centre, [&](V3 v) { return space.MultiplyPoint3x4(v); });
}
void DebugDraw::LocalBox(Z::Matrix4x4 space, V3 size, V3 centre, float duration, bool depthTest)
{
    LocalBox(space, size, kWhite, centre, duration, depthTest);
}

void DebugDraw::Circle(V3 position, V3 up, Col color, float radius, float duration, bool depthTest)
{
    DrawCircleSegments(LinePen(WhiteIfClear(color), duration, depthTest), position, up, radius);
}
void DebugDraw::Circle(V3 position, Col color, float radius, float duration, bool depthTest) { Circle(position, kUp, color, radius, duration, depthTest); }
void DebugDraw::Circle(V3 position, V3 up, float radius, float duration, bool depthTest) { Circle(position, up, kWhite, radius, duration, depthTest); }
void DebugDraw::Circle(V3 position, float radius, float duration, bool depthTest) { Circle(position, kUp, kWhite, radius, duration, depthTest); }

// Draws three rings of 36 segments each, in the planes x = 0, y = 0 and z = 0 through the centre,
// one segment of each per step.
void DebugDraw::WireSphere(V3 position, Col color, float radius, float duration, bool depthTest)
{
    const Pen p = LinePen(color, duration, depthTest);
    // These are the ring points at angle 0, so the first segments start in the right place and the
    // step at 360 degrees closes each ring.
    V3 a = position + V3(0, 0, radius), b = position + V3(radius, 0, 0), c = position + V3(radius, 0, 0);
    for (int i = 1; i <= 36; ++i)
    {
        const float angle = static_cast<float>(i * 10) * 0.017453292f;
        const float s = std::sin(angle), k = std::cos(angle);
        const V3 na = position + V3(0, radius * s, radius * k);
        const V3 nb = position + V3(radius * k, 0, radius * s);
        const V3 nc = position + V3(radius * k, radius * s, 0);
        p.Line(a, na);
        p.Line(b, nb);
        p.Line(c, nc);
        a = na;
        b = nb;
        c = nc;
    }
}
void DebugDraw::WireSphere(V3 position, float radius, float duration, bool depthTest) { WireSphere(position, kWhite, radius, duration, depthTest); }

void DebugDraw::Cylinder(V3 start, V3 end, Col color, float radius, float duration, bool depthTest)
{
    DrawCylinder(LinePen(color, duration, depthTest), start, end, radius, true);
}
void DebugDraw::Cylinder(V3 start, V3 end, float radius, float duration, bool depthTest) { Cylinder(start, end, kWhite, radius, duration, depthTest); }

void DebugDraw::Cone(V3 position, V3 direction, Col color, float angle, float duration, bool depthTest)
{
    DrawCone(LinePen(color, duration, depthTest), position, direction, angle);
}
void DebugDraw::Cone(V3 position, Col color, float angle, float duration, bool depthTest) { Cone(position, kUp, color, angle, duration, depthTest); }
void DebugDraw::Cone(V3 position, V3 direction, float angle, float duration, bool depthTest) { Cone(position, direction, kWhite, angle, duration, depthTest); }
void DebugDraw::Cone(V3 position, float angle, float duration, bool depthTest) { Cone(position, kUp, kWhite, angle, duration, depthTest); }

void DebugDraw::Arrow(V3 position, V3 direction, Col color, float duration, bool depthTest)
{
    LinePen(color, duration, depthTest).Ray(position, direction);
    // The head is a cone with its apex on the arrow's tip, opening back along the shaft over a
    // third of its length. For a direction of length 3 it is about 1 long with a base radius near
    // 0.27.
    Cone(position + direction, -direction * 0.333f, color, 15.0f, duration, depthTest);
}
void DebugDraw::Arrow(V3 position, V3 direction, float duration, bool depthTest) { Arrow(position, direction, kWhite, duration, depthTest); }

void DebugDraw::Capsule(V3 start, V3 end, Col color, float radius, float duration, bool depthTest)
{
    DrawCapsule(LinePen(color, duration, depthTest), start, end, radius);
}
void DebugDraw::Capsule(V3 start, V3 end, float radius, float duration, bool depthTest) { Capsule(start, end, kWhite, radius, duration, depthTest); }

// --- Gizmo family --------------------------------------------------------------------------

void DebugDraw::AxisCrossGizmo(V3 position, Col color, float size)
{
    InGizmoColor(color, [&](const Pen& p) { DrawAxisCross(p, position, size); });
}
void DebugDraw::AxisCrossGizmo(V3 position, float size) { AxisCrossGizmo(position, kWhite, size); }

void DebugDraw::BoxGizmo(Z::Bounds bounds, Col color)
{
    InGizmoColor(color, [&](const Pen& p) { DrawBox(p, bounds); });
}
void DebugDraw::BoxGizmo(Z::Bounds bounds) { BoxGizmo(bounds, kWhite); }

void DebugDraw::LocalBoxGizmo(Z::Transform* transform, V3 size, Col color, V3 centre)
{
    InGizmoColor(color, [&](const Pen& p) { DrawLocalBox(p, size, centre, [&](V3 v) { return transform->TransformPoint(v); }); });
}
void DebugDraw::LocalBoxGizmo(Z::Transform* transform, V3 size, V3 centre) { LocalBoxGizmo(transform, size, kWhite, centre); }
void DebugDraw::LocalBoxGizmo(Z::Matrix4x4 space, V3 size, Col color, V3 centre)
{
    InGizmoColor(color, [&](const Pen& p) { DrawLocalBox(p, size, centre, [&](V3 v) { return space.MultiplyPoint3x4(v); }); });
}
void DebugDraw::LocalBoxGizmo(Z::Matrix4x4 space, V3 size, V3 centre) { LocalBoxGizmo(space, size, kWhite, centre); }

void DebugDraw::CircleGizmo(V3 position, V3 up, Col color, float radius)
{
    // A zero up names no plane for the circle to lie in, so the world's up is used.
    if (up == V3(0.0f, 0.0f, 0.0f))
        up = kUp;
    // This can run inside another gizmo shape through Pen::Circle; the inner scope then restores
    // the outer shape's colour for the lines still to come.
    InGizmoColor(WhiteIfClear(color), [&](const Pen& p) { DrawCircleSegments(p, position, up, radius); });
}
void DebugDraw::CircleGizmo(V3 position, Col color, float radius) { CircleGizmo(position, kUp, color, radius); }
void DebugDraw::CircleGizmo(V3 position, V3 up, float radius) { CircleGizmo(position, up, kWhite, radius); }
void DebugDraw::CircleGizmo(V3 position, float radius) { CircleGizmo(position, kUp, kWhite, radius); }

void DebugDraw::CylinderGizmo(V3 start, V3 end, Col color, float radius)
{
    // Its circles come before its own colour is set.
    DrawCylinder(GizmoPen(color), start, end, radius, true);
}
void DebugDraw::CylinderGizmo(V3 start, V3 end, float radius) { CylinderGizmo(start, end, kWhite, radius); }

void DebugDraw::ConeGizmo(V3 position, V3 direction, Col color, float angle)
{
    InGizmoColor(color, [&](const Pen& p) { DrawCone(p, position, direction, angle); });
}
void DebugDraw::ConeGizmo(V3 position, Col color, float angle) { ConeGizmo(position, kUp, color, angle); }
void DebugDraw::ConeGizmo(V3 position, V3 direction, float angle) { ConeGizmo(position, direction, kWhite, angle); }
void DebugDraw::ConeGizmo(V3 position, float angle) { ConeGizmo(position, kUp, kWhite, angle); }

void DebugDraw::ArrowGizmo(V3 position, V3 direction, Col color)
{
    // The shaft's scope closes before the head opens its own, so each half sets and restores the
    // colour by itself.
    InGizmoColor(color, [&](const Pen& p) { p.Ray(position, direction); });
    ConeGizmo(position + direction, -direction * 0.333f, color, 15.0f);
}
void DebugDraw::ArrowGizmo(V3 position, V3 direction) { ArrowGizmo(position, direction, kWhite); }

void DebugDraw::CapsuleGizmo(V3 start, V3 end, Col color, float radius)
{
    InGizmoColor(color, [&](const Pen& p) { DrawCapsule(p, start, end, radius); });
}
void DebugDraw::CapsuleGizmo(V3 start, V3 end, float radius) { CapsuleGizmo(start, end, kWhite, radius); }

// --- Method lists --------------------------------------------------------------------------

Ref<System::String> DebugDraw::ListMethods(System::Object* object, bool fullSignatures)
{
    if (object == nullptr)
        rt::RaiseNullReference();
    std::string out;
    // Uses the object's own runtime class, so methods of a derived class are listed even when the
    // caller holds it as a plain object.
    AppendMethods(out, object->rt_class, fullSignatures);
    return rt::NewString(out.c_str());
}

Ref<System::String> DebugDraw::ListTypeMethods(System::Type* type, bool fullSignatures)
{
    if (type == nullptr)
        rt::RaiseNullReference();
    std::string out;
    // A type without a class behind it yields an empty string, because the walk over parents ends
    // at once.
    AppendMethods(out, type->_impl, fullSignatures);
    return rt::NewString(out.c_str());
}
}  // namespace Game

void Game::DebugDraw::rt_Describe(rt::ClassBuilder<DebugDraw>& b)
{
    // Registers the two listing functions by name with the runtime. The flags are given explicitly
    // to mark them as static, since they are called without an instance.
    b.Method<&DebugDraw::ListMethods>("ListMethods", rt::kMethodPublic | rt::kMethodStatic)
        .Method<&DebugDraw::ListTypeMethods>("ListTypeMethods", rt::kMethodPublic | rt::kMethodStatic);
}

ZERUZ_REGISTER(Game::DebugDraw)
