/*
 * Checks the two low-level writers of animated values. WriteFieldValue stores one float through an
 * accessor into a bool, float or double field, tested on a plain struct whose other fields must
 * keep their defaults. SetLocalTRSAndMarkChanged writes a node's local position, rotation and
 * scale, and marks the changed bits of that node and its child for four registered systems, one
 * for each kind of change.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimatedValueWriters.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// Each field type receives the value in its own width; the neighbouring
// fields stay as they were.
TEST(AnimatedValueWriters, FieldsReceiveTheValueInTheirOwnType)
{
    struct Fields
    {
        float f = -1.0f;
        // Starts as true so that the dead-zone cases, which expect false, prove that a write took
        // place.
        bool b = true;
        double d = -1.0;
        float guard = -1.0f;
    };
    struct Case
    {
        const char* label;
        uint32_t typeCode;
        size_t offset;
        float value;
        float f;
        bool b;
        double d;
    };
    // A bool becomes true when the magnitude exceeds 0.001: -0.002 gives true, while exactly 0.001
    // gives false. double(0.1f) is the float's value widened, which differs from the literal 0.1.
    const Case cases[] = {
        {"bool below the dead zone", animation::kFieldTypeBool, offsetof(Fields, b), 0.0005f, -1.0f, false, -1.0},
        {"bool beyond it, negative", animation::kFieldTypeBool, offsetof(Fields, b), -0.002f, -1.0f, true, -1.0},
        {"bool at the edge", animation::kFieldTypeBool, offsetof(Fields, b), 0.001f, -1.0f, false, -1.0},
        {"float", animation::kFieldTypeFloat, offsetof(Fields, f), 2.5f, 2.5f, true, -1.0},
        {"double", animation::kFieldTypeDouble, offsetof(Fields, d), 2.5f, -1.0f, true, 2.5},
        {"double, a value with no short form", animation::kFieldTypeDouble, offsetof(Fields, d), 0.1f, -1.0f, true, double(0.1f)},
        {"int is not written", 8, offsetof(Fields, f), 7.0f, -1.0f, true, -1.0},
    };
    for (const Case& c : cases)
    {
        Fields fields;
        animation::WriteFieldValue(animation::FieldAccessor{c.typeCode, uint32_t(c.offset), 0}, &fields, c.value);
        EXPECT_EQ(fields.f, c.f) << c.label;
        EXPECT_EQ(fields.b, c.b) << c.label;
        EXPECT_EQ(fields.d, c.d) << c.label;
        EXPECT_EQ(fields.guard, -1.0f) << c.label;
    }
}

// A parent with a child; one system per change kind, all interested in both.
TEST(AnimatedValueWriters, TransformChangesMarkExactlyTheirKinds)
{
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    int pos = d.RegisterSystem("animated pos", KindBit(kTransformChangePosition));
    int rot = d.RegisterSystem("animated rot", KindBit(kTransformChangeRotation));
    int scale = d.RegisterSystem("animated scale", KindBit(kTransformChangeScale));
    int self = d.RegisterSystem("animated self", KindBit(kTransformChangeSelf));
    Transform* parent = transformtest::MakeTransform("P");
    Transform* child = transformtest::MakeTransform("C");
    child->SetParent(parent);
    // Both nodes listen to all four systems, so a missing bit means that the kind was not raised
    // rather than that nobody was interested.
    for (Transform* t : {parent, child})
        for (int s : {pos, rot, scale, self})
            d.SetSystemInterested(t->GetTransformAccess(), s, true);
    // Taken after SetParent, since both indices are used with the one hierarchy of the parent.
    const TransformAccess pa = parent->GetTransformAccess();
    const TransformAccess ca = child->GetTransformAccess();
    TransformHierarchy* h = pa.hierarchy;
    auto clear = [h, pa, ca] {
        h->changed[pa.index] = 0;
        h->changed[ca.index] = 0;
    };
    const uint64_t P = 1ull << pos, R = 1ull << rot, S = 1ull << scale, A = 1ull << self;
    // Systems the environment registered see changes too: look at ours.
    auto mine = [h, P, R, S, A](uint32_t index) { return h->changed[index] & (P | R | S | A); };
    const Vector3f one(1, 1, 1);
    const Quaternionf id(0, 0, 0, 1);

    clear();
    // Writing the values already stored returns false and marks no system at all, so the checks
    // below need no mask.
    EXPECT_FALSE(animation::SetLocalTRSAndMarkChanged(h, int32_t(pa.index), h->localTRS[pa.index].t, id, one, 0));
    EXPECT_EQ(h->changed[pa.index], 0u);
    EXPECT_EQ(h->changed[ca.index], 0u);

    EXPECT_TRUE(animation::SetLocalTRSAndMarkChanged(h, int32_t(pa.index), Vector3f(1, 2, 3), id, one, 0));
    EXPECT_EQ(mine(pa.index), P | A);
    EXPECT_EQ(mine(ca.index), P) << "a move moves the child only";
    EXPECT_FALSE(animation::SetLocalTRSAndMarkChanged(h, int32_t(pa.index), Vector3f(1, 2, 3), id, one, 0)) << "the same values again";

    clear();
    // Twice the unit length, so the stored z of 1 can only come from normalising. Turning the
    // parent carries the child round, hence position as well as rotation for it.
    EXPECT_TRUE(animation::SetLocalTRSAndMarkChanged(h, int32_t(pa.index), Vector3f(1, 2, 3), Quaternionf(0, 0, 2, 0), one, 0));
    EXPECT_EQ(h->localTRS[pa.index].q.z, 1.0f) << "stored normalised";
    EXPECT_EQ(mine(pa.index), R | A);
    EXPECT_EQ(mine(ca.index), P | R);

    clear();
    // The rotation repeats the normalised value stored above, which leaves the scale as the one
    // difference.
    EXPECT_TRUE(animation::SetLocalTRSAndMarkChanged(h, int32_t(pa.index), Vector3f(1, 2, 3), Quaternionf(0, 0, 1, 0), Vector3f(2, 1, 1), 0));
    EXPECT_EQ(mine(pa.index), S | A);
    EXPECT_EQ(mine(ca.index), P | R | S);
    EXPECT_EQ(h->transformType[pa.index], ComputeTransformType(Vector3f(2, 1, 1)));

    transformtest::DestroyTree(parent);
    for (int* s : {&pos, &rot, &scale, &self})
        d.UnregisterSystem(*s);
}
}  // namespace
