/*
 * Checks how ResolveFieldPath turns a dotted path into a FieldAccessor and how WriteFieldValue
 * then uses it. The fixture classes form an inheritance chain, PlayableBehaviour, DriverBase,
 * Driver, with a nested struct, a reference and a static field to ask for by path. They are
 * registered with the managed runtime, one Driver is created, and a table of paths is resolved
 * against it. Resolved offsets are compared with the real member addresses, and two accessors are
 * finally written through.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Runtime/Animation/AnimatedValueWriters.h"
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

// The engine base below which script fields are searched, as scripts see it.
namespace ZeruzEngine
{
namespace Playables
{
struct PlayableBehaviour : System::Object
{
    double hidden;  // no tail padding for a derived class's first field
    ZERUZ_CLASS(PlayableBehaviour, System::Object, "ZeruzEngine.CoreModule.dll", "ZeruzEngine.Playables", "PlayableBehaviour")
    {
        // The field is registered like the others, so the lookup of "hidden" fails because the
        // search stops before this class, not because the name is unknown.
        b.Field("hidden", &PlayableBehaviour::hidden);
    }
};
}  // namespace Playables
}  // namespace ZeruzEngine

namespace FieldPathFixture
{
struct Grip
{
    // Puts strength at byte 4 of the struct, so a resolver that forgot to add the inner offset to
    // that of grip would be caught.
    int32_t pad;
    float strength;
    bool locked;
    ZERUZ_STRUCT(Grip, "Game.dll", "Game", "Grip", false)
    {
        b.Field("pad", &Grip::pad).Field("strength", &Grip::strength).Field("locked", &Grip::locked);
    }
};

struct Holder : System::Object
{
    // A float would qualify by its type, so "holder.inside" fails because of the reference.
    float inside;
    ZERUZ_CLASS(Holder, System::Object, "Game.dll", "Game", "Holder") { b.Field("inside", &Holder::inside); }
};

struct DriverBase : ZeruzEngine::Playables::PlayableBehaviour
{
    float baseWeight;
    float shared;
    ZERUZ_CLASS(DriverBase, ZeruzEngine::Playables::PlayableBehaviour, "Game.dll", "Game", "DriverBase")
    {
        b.Field("baseWeight", &DriverBase::baseWeight).Field("shared", &DriverBase::shared);
    }
};

struct Driver : DriverBase
{
    bool active;
    float weight;
    double precise;
    int32_t count;
    Grip grip;
    // Hides DriverBase::shared, which stays in the object at another offset; the path "shared"
    // must give this one.
    float shared;
    Holder* holder;
    static float counter;
    ZERUZ_CLASS(Driver, DriverBase, "Game.dll", "Game", "Driver")
    {
        b.Field("active", &Driver::active)
            .Field("weight", &Driver::weight)
            .Field("precise", &Driver::precise)
            .Field("count", &Driver::count)
            .Field("grip", &Driver::grip)
            .Field("shared", &Driver::shared)
            .Field("holder", &Driver::holder)
            .StaticField("counter", &Driver::counter);
    }
};
float Driver::counter = 0.0f;
}  // namespace FieldPathFixture

ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableBehaviour)
ZERUZ_REGISTER(FieldPathFixture::Grip)
ZERUZ_REGISTER(FieldPathFixture::Holder)
ZERUZ_REGISTER(FieldPathFixture::DriverBase)
ZERUZ_REGISTER(FieldPathFixture::Driver)

namespace
{
using FieldPathFixture::Driver;

uint32_t OffsetInDriver(const void* driver, const void* member)
{
    // Measured from the start of the object, so the part the base classes take up is included.
    return uint32_t(static_cast<const char*>(member) - static_cast<const char*>(driver));
}

TEST(AnimatedFieldPath, ResolvesOwnBaseAndNestedFields)
{
    // Another test in the same process may have started the runtime already.
    if (!RuntimeIsInitialized())
        RuntimeInit("Field Path Domain");
    Driver* d = rt::New<Driver>();
    // For paths that do not resolve, typeCode and member are fillers that the loop does not
    // compare.
    const struct
    {
        const char* path;
        bool resolves;
        uint32_t typeCode;
        const void* member;
    } cases[] = {
        {"weight", true, animation::kFieldTypeFloat, &d->weight},
        {"active", true, animation::kFieldTypeBool, &d->active},
        {"precise", true, animation::kFieldTypeDouble, &d->precise},
        {"baseWeight", true, animation::kFieldTypeFloat, &d->baseWeight},
        {"shared", true, animation::kFieldTypeFloat, &d->shared},  // own field before the base's
        {"grip.strength", true, animation::kFieldTypeFloat, &d->grip.strength},
        {"grip.locked", true, animation::kFieldTypeBool, &d->grip.locked},
        {"count", false, 0, nullptr},      // an int is not animated
        {"grip.pad", false, 0, nullptr},   // nor a nested int
        {"grip", false, 0, nullptr},       // nor a whole struct
        {"hidden", false, 0, nullptr},     // the engine base's fields are not searched
        {"holder.inside", false, 0, nullptr},  // a reference's fields lie elsewhere
        {"counter", false, 0, nullptr},    // static fields have no place in the object
        {"missing", false, 0, nullptr},
        {"grip.missing", false, 0, nullptr},
        {"weight.x", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        animation::FieldAccessor a;
        EXPECT_EQ(animation::ResolveFieldPath(c.path, d, a), c.resolves);
        if (!c.resolves)
            continue;
        EXPECT_EQ(a.typeCode, c.typeCode);
        EXPECT_EQ(a.offset, OffsetInDriver(d, c.member));
        EXPECT_EQ(a.reserved, 0u);
    }
    // A valid path still fails when there is no object.
    animation::FieldAccessor none;
    EXPECT_FALSE(animation::ResolveFieldPath("weight", nullptr, none));

    // The resolved accessors write into the object itself.
    animation::FieldAccessor strength, locked;
    ASSERT_TRUE(animation::ResolveFieldPath("grip.strength", d, strength));
    ASSERT_TRUE(animation::ResolveFieldPath("grip.locked", d, locked));
    animation::WriteFieldValue(strength, d, 0.75f);
    // The magnitude counts, so -0.5 turns the bool on.
    animation::WriteFieldValue(locked, d, -0.5f);
    EXPECT_EQ(d->grip.strength, 0.75f);
    EXPECT_TRUE(d->grip.locked);
    // pad lies right before strength, so it would show a write that landed four bytes too low.
    EXPECT_EQ(d->grip.pad, 0);
}
}  // namespace
