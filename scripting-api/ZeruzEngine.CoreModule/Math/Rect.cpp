/*
 * Edits, hit tests, compares and prints rectangles held as a corner plus a size, and manages
 * margin objects whose numbers live in the engine. The rectangle half is plain arithmetic on four
 * floats; the overlap test that accepts inverted rectangles first turns both operands the right
 * way round and then runs the plain test. A margin object must run one of its Ctor methods before
 * use, because that step decides whether the native record is owned or borrowed, and the
 * destructor acts on that decision. Margin values are read and written through engine calls.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
void Rect::Set(float x, float y, float width, float height)
{
    m_XMin = x;
    m_YMin = y;
    m_Width = width;
    m_Height = height;
}

// Moves the rectangle without resizing it: with width 10, a centre x of 20 puts m_XMin at 15.
void Rect::set_center(Vector2 c)
{
    m_XMin = c.x + m_Width * -0.5f;
    m_YMin = c.y + m_Height * -0.5f;
}

// Moves the left edge while the right edge stays put, unlike set_x, which shifts the whole
// rectangle. From x 2 and width 8, setting 5 leaves width 5; setting 12 passes the right edge at
// 10 and leaves width -2.
void Rect::set_xMin(float v)
{
    // Read before m_XMin changes, because get_xMax() derives the right edge from it.
    float max = get_xMax();
    m_XMin = v;
    m_Width = max - v;
}

void Rect::set_yMin(float v)
{
    float max = get_yMax();
    m_YMin = v;
    m_Height = max - v;
}

// Low edges are inside and high edges outside, so a point on the border shared by two adjacent
// rectangles belongs to one of them. A zero or negative extent contains no point.
bool Rect::Contains(Vector2 p) const
{
    return p.x >= m_XMin && p.x < m_XMin + m_Width && p.y >= m_YMin && p.y < m_YMin + m_Height;
}

// z is ignored.
bool Rect::Contains(Vector3 p) const
{
    return p.x >= m_XMin && p.x < m_XMin + m_Width && p.y >= m_YMin && p.y < m_YMin + m_Height;
}

bool Rect::Overlaps(Rect o) const
{
    return m_XMin < o.m_XMin + o.m_Width && o.m_XMin < m_XMin + m_Width && m_YMin < o.m_YMin + o.m_Height &&
           o.m_YMin < m_YMin + m_Height;
}

bool Rect::Overlaps(Rect o, bool allowInverse) const
{
    // Works on a copy, as the method is const; o is already a by-value copy, so reordering leaves
    // the caller's rectangles alone.
    Rect self = *this;
    if (allowInverse)
    {
        self = OrderMinMax(self);
        o = OrderMinMax(o);
    }
    return self.Overlaps(o);
}

// Rewrites a negative extent as the same area with a positive one: x 10 with width -4 gives mx 6,
// hence x 6 and width 4. Each axis is handled on its own, and one already in order is left as it
// is.
Rect Rect::OrderMinMax(Rect r)
{
    float mx = r.m_Width + r.m_XMin;
    if (r.m_XMin > mx)
    {
        float old = r.m_XMin;
        r.m_XMin = mx;
        r.m_Width = old - mx;
    }
    float my = r.m_Height + r.m_YMin;
    if (r.m_YMin > my)
    {
        float old = r.m_YMin;
        r.m_YMin = my;
        r.m_Height = old - my;
    }
    return r;
}

// No tolerance here, unlike operator== on the vector types.
bool operator==(Rect a, Rect b)
{
    return a.m_XMin == b.m_XMin && a.m_Width == b.m_Width && a.m_YMin == b.m_YMin && a.m_Height == b.m_Height;
}
bool operator!=(Rect a, Rect b) { return !(a == b); }

bool Rect::Equals(Rect o) const
{
    return FloatEqualsExact(m_XMin, o.m_XMin) && FloatEqualsExact(m_YMin, o.m_YMin) && FloatEqualsExact(m_Width, o.m_Width) &&
           FloatEqualsExact(m_Height, o.m_Height);
}
bool Rect::Equals(const System::Object* o) const
{
    return IsBoxed(o, rt::ClassOf<Rect>()) && Equals(rt::Unbox<Rect>(const_cast<System::Object*>(o)));
}
// The differing shifts make a field's position count; a bare XOR would give the same hash when two
// fields swap values.
int32_t Rect::GetHashCode() const
{
    return FloatHash(m_XMin) ^ (FloatHash(m_Width) << 2) ^ (FloatHash(m_YMin) >> 2) ^ (FloatHash(m_Height) >> 1);
}
rt::Ref<System::String> Rect::ToString() const
{
    return ApiStringFormat::Format("Rect(x {0:F2}, y {1:F2}, w {2:F2}, h {3:F2})",
                                   {rt::Box(m_XMin), rt::Box(m_YMin), rt::Box(m_Width), rt::Box(m_Height)});
}

// --- RectOffset -------------------------------------------------------------------

namespace
{
// The engine accessors take the RectOffset itself, not its m_Ptr.
typedef int32_t (*GetFn)(RectOffset*);
typedef void (*SetFn)(RectOffset*, int32_t);
}  // namespace

void* RectOffset::InternalCreate()
{
    typedef void* (*Fn)();
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.RectOffset::InternalCreate")();
}

void RectOffset::InternalDestroy(void* ptr)
{
    typedef void (*Fn)(void*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.RectOffset::InternalDestroy")(ptr);
}

// A null m_SourceStyle marks the record as owned, so the destructor will release it.
void RectOffset::Ctor()
{
    m_Ptr = InternalCreate();
    m_SourceStyle = nullptr;
}

void RectOffset::Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Must come first: it gives the object its native record before the setters hand the object to
    // the engine.
    Ctor();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

void RectOffset::Ctor(rt::Ref<System::Object> sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

RectOffset::~RectOffset()
{
    // The record belongs to the style, so releasing it here would leave the style with a dangling
    // pointer.
    if (m_SourceStyle.Get() != nullptr)
        return;
    // A finaliser has no caller to raise to.
    try
    {
        Destroy();
    }
    catch (...)
    {
    }
}

// Clearing m_Ptr makes a second call do nothing. Ownership is not checked here; the destructor
// does that before calling.
void RectOffset::Destroy()
{
    if (m_Ptr != nullptr)
    {
        InternalDestroy(m_Ptr);
        m_Ptr = nullptr;
    }
}

int32_t RectOffset::get_left() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_left")(this); }
void RectOffset::set_left(int32_t v) { ZERUZ_MATH_ICALL(SetFn, "ZeruzEngine.RectOffset::set_left")(this, v); }
int32_t RectOffset::get_right() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_right")(this); }
void RectOffset::set_right(int32_t v) { ZERUZ_MATH_ICALL(SetFn, "ZeruzEngine.RectOffset::set_right")(this, v); }
int32_t RectOffset::get_top() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_top")(this); }
void RectOffset::set_top(int32_t v) { ZERUZ_MATH_ICALL(SetFn, "ZeruzEngine.RectOffset::set_top")(this, v); }
int32_t RectOffset::get_bottom() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_bottom")(this); }
void RectOffset::set_bottom(int32_t v) { ZERUZ_MATH_ICALL(SetFn, "ZeruzEngine.RectOffset::set_bottom")(this, v); }
int32_t RectOffset::get_horizontal() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_horizontal")(this); }
int32_t RectOffset::get_vertical() { return ZERUZ_MATH_ICALL(GetFn, "ZeruzEngine.RectOffset::get_vertical")(this); }

rt::Ref<System::String> RectOffset::ToString()
{
    return ApiStringFormat::Format("RectOffset(left {0}, right {1}, top {2}, bottom {3})",
                                   {rt::Box(get_left()), rt::Box(get_right()), rt::Box(get_top()), rt::Box(get_bottom())});
}
}  // namespace ZeruzEngine
