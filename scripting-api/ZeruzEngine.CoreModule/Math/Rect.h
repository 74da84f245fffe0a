// The 2D rectangle (x, y, width, height; extents may be negative), the
// margin record over a native offset and the start/length pair.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// Stores a corner and a size, so the far edges are derived on demand. Writing m_XMin or m_YMin
// directly therefore moves the whole rectangle, while the edge setters adjust the extent to hold
// the opposite edge still.
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;

    Rect() : m_XMin(0.0f), m_YMin(0.0f), m_Width(0.0f), m_Height(0.0f) {}
    Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}
    Rect(Vector2 position, Vector2 size) : m_XMin(position.x), m_YMin(position.y), m_Width(size.x), m_Height(size.y) {}

    static Rect get_zero() { return Rect(0.0f, 0.0f, 0.0f, 0.0f); }
    // Turns edges into corner and size: (2, 3, 10, 7) becomes x 2, y 3, width 8, height 4. The
    // edges are not sorted, so xmax below xmin yields a negative width.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect(xmin, ymin, xmax - xmin, ymax - ymin); }
    void Set(float x, float y, float width, float height);

    float get_x() const { return m_XMin; }
    // Keeps the width, so the right edge moves too; set_xMin keeps the right edge instead.
    void set_x(float v) { m_XMin = v; }
    float get_y() const { return m_YMin; }
    void set_y(float v) { m_YMin = v; }
    float get_width() const { return m_Width; }
    void set_width(float v) { m_Width = v; }
    float get_height() const { return m_Height; }
    void set_height(float v) { m_Height = v; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_min() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_max() const { return Vector2(m_XMin + m_Width, m_YMin + m_Height); }
    // Holds for negative extents as well: x 10 with width -4 has its centre at 8, halfway between
    // 10 and 6.
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    void set_center(Vector2 c);
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    // With a negative width this lies below get_xMin(); the names follow the stored corner, not
    // the order of the edges.
    float get_xMax() const { return m_Width + m_XMin; }
    float get_yMax() const { return m_Height + m_YMin; }
    void set_xMin(float v);
    void set_yMin(float v);
    // Changes the width alone: with x 2, setting 10 gives width 8, and setting 0 gives width -2.
    void set_xMax(float v) { m_Width = v - m_XMin; }
    void set_yMax(float v) { m_Height = v - m_YMin; }

    bool Contains(Vector2 p) const;
    bool Contains(Vector3 p) const;
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;
    static Rect OrderMinMax(Rect r);

    bool Equals(Rect other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    // Lists the four floats for the runtime by string name and member pointer; a renamed member
    // needs its pointer here updated too.
    ZERUZ_STRUCT(Rect, ZERUZ_CORE_MODULE, "ZeruzEngine", "Rect", false)
    {
        b.Field("m_XMin", &Rect::m_XMin, rt::kFieldPrivate)
            .Field("m_YMin", &Rect::m_YMin, rt::kFieldPrivate)
            .Field("m_Width", &Rect::m_Width, rt::kFieldPrivate)
            .Field("m_Height", &Rect::m_Height, rt::kFieldPrivate)
            .Flags(rt::kClassSerializable);
    }
};
// Adding a field or a virtual method would change the size and stop the build here.
static_assert(sizeof(Rect) == 16, "four packed floats");

// Plain float comparison of all four fields: NaN is unequal to everything.
bool operator==(Rect a, Rect b);
bool operator!=(Rect a, Rect b);

// Margins over a native record: left, right, top, bottom.  Built by its
// own constructors it owns the record; built over a GUI style's record it
// never releases it.
struct RectOffset : System::Object
{
    // The native record that holds the margins. Destroy() sets it to null after releasing it.
    void* m_Ptr;
    // Doubles as the ownership flag: null means m_Ptr is owned, non-null means it is borrowed from
    // this object.
    rt::Ref<System::Object> m_SourceStyle;

    // The Ctor overloads are ordinary methods, not C++ constructors, so one of them has to be run
    // on a new object to set both fields.
    void Ctor();
    void Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void Ctor(rt::Ref<System::Object> sourceStyle, void* source);
    ~RectOffset() override;  // the finaliser
    void Destroy();

    int32_t get_left();
    void set_left(int32_t v);
    int32_t get_right();
    void set_right(int32_t v);
    int32_t get_top();
    void set_top(int32_t v);
    int32_t get_bottom();
    void set_bottom(int32_t v);
    // The horizontal and vertical totals are asked of the engine rather than added up from the
    // getters here.
    int32_t get_horizontal();
    int32_t get_vertical();
    rt::Ref<System::String> ToString();

    static void* InternalCreate();
    static void InternalDestroy(void* ptr);

    ZERUZ_CLASS(RectOffset, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "RectOffset")
    {
        b.Field("m_Ptr", &RectOffset::m_Ptr, rt::kFieldPrivate)
            .Field("m_SourceStyle", &RectOffset::m_SourceStyle, rt::kFieldPrivate)
            .Ctor<static_cast<void (RectOffset::*)()>(&RectOffset::Ctor)>()
            .Finalizer()
            .Flags(rt::kClassSerializable);
    }
};

// A run of length integers from start; get_end() is one past the last. Start 3 with length 4
// covers 3, 4, 5 and 6 and ends at 7. The end is added as unsigned because signed overflow is
// undefined in C++: start 2147483647 with length 1 ends at -2147483648.
struct RangeInt
{
    int32_t start;
    int32_t length;
    RangeInt() : start(0), length(0) {}
    RangeInt(int32_t s, int32_t l) : start(s), length(l) {}
    // Wraps in 32 bits.
    int32_t get_end() const { return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length)); }
    ZERUZ_STRUCT(RangeInt, ZERUZ_CORE_MODULE, "ZeruzEngine", "RangeInt", false)
    {
        b.Field("start", &RangeInt::start).Field("length", &RangeInt::length);
    }
};
}  // namespace ZeruzEngine
