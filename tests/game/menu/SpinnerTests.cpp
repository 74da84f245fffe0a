// Spinners: speeds read from object names (a table of names), the list
// they are linked into while enabled, and their turn per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/menu/Spinner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace spinnertest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Adds only a factory to the scene fixture. The tests call Awake, Start, OnEnable and OnDisable
// themselves, so the order of those calls is part of what each test sets up.
struct Spinners : scenefixture::SceneUtilFixture
{
    // The name goes on the object before the component is added, since the speeds are read from
    // it.
    Ref<Spinner> Make(const char* name)
    {
        Ref<Spinner> s = rt::New<Z::GameObject>(rt::NewString(name))->AddComponent<Spinner>();
        return s;
    }
};

TEST_F(Spinners, NamesGiveSpeedsOnlyThroughTheMarkerAndWellFormedEntries)
{
    // Bounds equal on both sides make the draw that value (to rounding).
    const struct
    {
        // The rows also fix the parser's tolerance: spaces and thousands separators are accepted,
        // a later entry for an axis replaces an earlier one (y_1_1;y_2_2 gives 2), and a second
        // bracket group is ignored.
        const char* name;
        Z::Vector3 speed;
    } cases[] = {
        {"Fan", {0, 0, 0}},
        {"Fan(y_90_90)", {0, 0, 0}},
        {"spin(y_90_90)", {0, 0, 0}},
        {"Fan Spin(y_90_90)", {0, 90, 0}},
        {"Fan Spin(x_1_1;y_-2_-2;z_3e1_3e1)", {1, -2, 30}},
        {"Spin( x_ 4.5 _ 4.5 )", {4.5f, 0, 0}},
        {"Spin(z_1,000_1,000)", {0, 0, 1000}},
        {"Spin(y_a_9)", {0, 0, 0}},
        {"Spin(y_9_)", {0, 0, 0}},
        {"Spin(y_nan_nan;z_inf_inf)", {0, 0, 0}},
        {"Spin(y_9)", {0, 0, 0}},
        {"Spin(y_9_9_9)", {0, 0, 0}},
        {"Spin(q_9_9)", {0, 0, 0}},
        {"Spin(y_1_1;y_2_2)", {0, 2, 0}},
        {"Spin(xy_5_5)", {5, 0, 0}},
        {"Spin(y_7_7)(z_8_8)", {0, 7, 0}},
        {"Spin;z_6_6", {0, 0, 6}},
        {"Spin_z_6_6", {0, 0, 0}},
        {"Prop (1) Spin(y_3_3)", {0, 3, 0}},
    };
    for (const auto& c : cases)
    {
        const Z::Vector3 v = Spinner::ParseSpeeds(c.name);
        // EXPECT_FLOAT_EQ allows four units in the last place, which absorbs the rounding of the
        // draw.
        EXPECT_FLOAT_EQ(v.x, c.speed.x) << c.name;
        EXPECT_FLOAT_EQ(v.y, c.speed.y) << c.name;
        EXPECT_FLOAT_EQ(v.z, c.speed.z) << c.name;
    }
}

TEST_F(Spinners, TwoObjectsOfOneNameTurnAtDifferentSpeedsWithinTheRange)
{
    Ref<Spinner> a = Make("Wheel Spin(z_10_20)");
    Ref<Spinner> b = Make("Wheel Spin(z_10_20)");
    a->Awake();
    b->Awake();
    for (Ref<Spinner> s : {a, b})
    {
        EXPECT_GE(s->m_speed.z, 10.0f);
        EXPECT_LE(s->m_speed.z, 20.0f);
        // An axis the name leaves out keeps zero.
        EXPECT_EQ(s->m_speed.x, 0.0f);
    }
    // Each Awake makes its own draw, so equal names don't share a speed.
    EXPECT_NE(a->m_speed.z, b->m_speed.z);
}

TEST_F(Spinners, AReEnabledSpinnerIsLinkedOnceAtTheHead)
{
    Ref<SpinnerList> list = rt::New<SpinnerList>();
    Ref<Spinner> a = Make("A");
    Ref<Spinner> b = Make("B");
    Ref<Spinner> c = Make("C");
    for (Ref<Spinner> s : {a, b, c})
    {
        // Enabled before it has a list, so SetList has to do the linking. Each goes in at the
        // head, which leaves c, b, a.
        s->OnEnable();
        s->SetList(list);
    }
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetHead().Get(), c.Get());

    a->OnDisable();
    // The second call must change nothing: the count goes from 3 to 2, not to 1.
    a->OnDisable();
    EXPECT_EQ(list->GetCount(), 2);
    a->OnEnable();
    // Enabling twice must not link twice; the walk below would then not give exactly a, c, b.
    a->OnEnable();
    EXPECT_EQ(list->GetCount(), 3);
    std::vector<Spinner*> order;
    for (Ref<Spinner> s = list->GetHead(); s != nullptr; s = s->m_hNext)
        order.push_back(s.Get());
    EXPECT_EQ(order, (std::vector<Spinner*>{a.Get(), c.Get(), b.Get()}));

    // The head removed: its next leads; the middle removed: the ends join.
    a->OnDisable();
    EXPECT_EQ(list->GetHead().Get(), c.Get());
    // AddFirst is called directly here, so m_linked is set by hand to agree with the list before a
    // is disabled again. The order is a, c, b once more, with c in the middle.
    list->AddFirst(a);
    a->m_linked = true;
    c->OnDisable();
    EXPECT_EQ(a->m_hNext.Get(), b.Get());
    EXPECT_EQ(b->m_hPrev.Get(), a.Get());
    EXPECT_EQ(c->m_hNext.Get(), nullptr);
    a->OnDisable();
    b->OnDisable();
    EXPECT_EQ(list->GetHead().Get(), nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    // A disabled spinner's destruction leaves the list alone.
    b->OnDestroy();
    // b was already unlinked by OnDisable, so a second removal would upset the count.
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(Spinners, TheListTurnsEachLinkedSpinnerInItsOwnFrame)
{
    Ref<SpinnerList> list = rt::New<SpinnerList>();
    Ref<Spinner> turning = Make("Fan Spin(y_90_90)");
    Ref<Spinner> still = Make("Fan");
    Ref<Spinner> off = Make("Fan Spin(y_90_90)");
    for (Ref<Spinner> s : {turning, still, off})
    {
        s->Awake();
        // All three start from the same pitch, so any difference at the end comes from TurnAll.
        s->get_transform()->set_localRotation(Z::Quaternion::Euler(90, 0, 0));
        s->Start();
        s->OnEnable();
        s->SetList(list);
    }
    // This one has a speed and was linked, so only its removal keeps it still; the spinner named
    // "Fan" stays linked but has zero speed.
    off->OnDisable();
    for (int i = 0; i < 10; ++i)
        list->TurnAll(0.1f);
    // A second at 90 degrees a second about its own y, after the pitch it
    // started with: the turn multiplies on the right.
    const Z::Quaternion expected = Z::Quaternion::Euler(90, 0, 0) * Z::Quaternion::Euler(0, 90, 0);
    const Z::Quaternion q = turning->get_transform()->get_localRotation();
    // The absolute value is needed because q and -q are the same rotation. The dot product is the
    // cosine of half the angle between them, so 0.99999 allows about half a degree.
    EXPECT_GT(std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 0.99999f);
    const Z::Quaternion s = still->get_transform()->get_localRotation();
    const Z::Quaternion pitch = Z::Quaternion::Euler(90, 0, 0);
    EXPECT_GT(std::fabs(s.x * pitch.x + s.y * pitch.y + s.z * pitch.z + s.w * pitch.w), 0.99999f);
    const Z::Quaternion o = off->get_transform()->get_localRotation();
    EXPECT_GT(std::fabs(o.x * pitch.x + o.y * pitch.y + o.z * pitch.z + o.w * pitch.w), 0.99999f);
}
}  // namespace spinnertest
