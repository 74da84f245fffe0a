// Fixture classes of the assembly "Fixture.dll", declared the way script code
// declares its classes.
#pragma once
#include <atomic>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/support/ManagedCollect.h"

namespace Fixture
{
using rt::Ref;

struct SerializeField : System::Attribute
{
    ZERUZ_CLASS(SerializeField, System::Attribute, "Fixture.dll", "Fixture", "SerializeField") {}
};

// The one-byte base is what makes an array of Mode use 1 byte per element.
enum class Mode : uint8_t
{
    Off = 0,
    Slow = 1,
    Fast = 2,
};

}  // namespace Fixture
ZERUZ_ENUM(Fixture::Mode, "Fixture.dll", "Fixture", "Mode")
namespace Fixture
{
// Two floats make 8 bytes unboxed; in a box they follow the object header.
struct Point
{
    float x;
    float y;
    ZERUZ_STRUCT(Point, "Fixture.dll", "Fixture", "Point", false)
    {
        b.Field("x", &Point::x).Field("y", &Point::y);
    }
};

struct IShape
{
    virtual ~IShape() {}
    virtual float Area() = 0;
    ZERUZ_INTERFACE(IShape, "Fixture.dll", "Fixture", "IShape")
    {
        b.Method<&IShape::Area>("Area");
    }
};

struct Base : System::Object
{
    int32_t id;
    Ref<System::String> label;

    // The 7 tells a constructed object from a merely allocated one, whose id is 0.
    void Ctor() { id = 7; }
    virtual int32_t Kind() { return 1; }
    ZERUZ_CLASS(Base, System::Object, "Fixture.dll", "Fixture", "Base")
    {
        b.Field("id", &Base::id)
            .Field("label", &Base::label)
            .Ctor<&Base::Ctor>()
            .Method<&Base::Kind>("Kind");
    }
};

// Registers no constructor of its own, so creating one runs Base::Ctor and id becomes 7. It
// overrides Kind and implements IShape, which gives the tests both virtual lookup and interface
// checks.
struct Derived : Base, virtual IShape
{
    float width;
    Mode mode;
    Point origin;

    float Area() override { return width * width; }
    int32_t Kind() override { return 2; }
    static int32_t Twice(int32_t v) { return 2 * v; }

    struct Inner : System::Object
    {
        int32_t depth;
        // The nested form names the enclosing class where the others give a namespace, so Inner is
        // found through Derived and not by a top-level name.
        ZERUZ_NESTED_CLASS(Inner, System::Object, Derived, "Fixture.dll", "Inner")
        {
            b.Field("depth", &Inner::depth);
        }
    };

private:
    int32_t m_Secret;

public:
    ZERUZ_CLASS(Derived, Base, "Fixture.dll", "Fixture", "Derived")
    {
        // Fields must be described in the order they are declared above, and Attribute applies to
        // the entry just before it, here m_Secret.
        b.Field("width", &Derived::width)
            .Field("mode", &Derived::mode)
            .Field("origin", &Derived::origin)
            .Field("m_Secret", &Derived::m_Secret, rt::kFieldPrivate)
            .Attribute<SerializeField>();
        b.Implements<IShape>()
            .ClassAttribute<System::SerializableAttribute>()
            .Method<&Derived::Area>("Area")
            .Method<&Derived::Kind>("Kind")
            .Method<&Derived::Twice>("Twice");
    }
};

// The offset of count depends on T, so each instantiation has its own layout. The argument list in
// rt_GenericArgs accompanies the definition's name, whose `1 gives the number of type parameters.
template<class T>
struct Holder : System::Object
{
    T value;
    int32_t count;
    typedef rt::TypeList<T> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(Holder, System::Object, "Fixture.dll", "Fixture", "Holder`1", 1)
    {
        b.Field("value", &Holder::value).Field("count", &Holder::count);
    }
};

// Counts finalizer runs; the destructor is its finalizer.
extern std::atomic<int> g_Finalized;
struct Finalizable : System::Object
{
    int32_t payload;
    ~Finalizable() override { g_Finalized.fetch_add(1); }
    ZERUZ_CLASS(Finalizable, System::Object, "Fixture.dll", "Fixture", "Finalizable")
    {
        // The destructor alone is not enough for the table: Finalizer declares that the class has
        // one to run.
        b.Field("payload", &Finalizable::payload).Finalizer();
    }
};

// A wrapper over a native record only its finalizer frees, as the engine's
// wrappers are.  Finalizer runs are counted per slot, whatever the record.
extern int g_RecordFinalizerRuns[8];
// Rises in Make and falls when a destructor frees a record, so zero means that no record from Make
// is outstanding.
extern int g_LiveRecords;
struct RecordWrapper : System::Object
{
    void* m_Ptr;
    // Indexes g_RecordFinalizerRuns, so it must lie between 0 and 7. Give each wrapper its own
    // slot to tell their finalizer runs apart.
    int32_t slot;
    // Holds a wrapper from a static field, which the table declares with StaticField rather than
    // Field because it has no place in the instance.
    static Ref<RecordWrapper> s_Kept;
    static RecordWrapper* Make(int32_t slot);
    ~RecordWrapper() override;
    ZERUZ_CLASS(RecordWrapper, System::Object, "Fixture.dll", "Fixture", "RecordWrapper")
    {
        b.Field("m_Ptr", &RecordWrapper::m_Ptr, rt::kFieldPrivate)
            .Field("slot", &RecordWrapper::slot)
            .StaticField("s_Kept", &RecordWrapper::s_Kept)
            .Finalizer();
    }
};

// Nodes can form chains or cycles through next, and payload can refer to an object of another
// class.
struct Node : System::Object
{
    Ref<Node> next;
    Ref<System::Object> payload;
    int32_t value;
    ZERUZ_CLASS(Node, System::Object, "Fixture.dll", "Fixture", "Node")
    {
        b.Field("next", &Node::next).Field("payload", &Node::payload).Field("value", &Node::value);
    }
};

struct Asset : System::Object
{
    int32_t tag;
    // A static reference to an Asset, described apart from the instance field tag.
    static Ref<Asset> s_Pinned;
    ZERUZ_CLASS(Asset, System::Object, "Fixture.dll", "Fixture", "Asset")
    {
        b.Field("tag", &Asset::tag).StaticField("s_Pinned", &Asset::s_Pinned);
    }
};
}  // namespace Fixture

// Tests keep pointers to fresh objects out of the live stack: allocation in
// non-inlined helpers, then this scrub before each collection.
using zeruz_test::ScrubStack;
