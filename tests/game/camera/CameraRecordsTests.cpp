// The camera's input record and delay line, and the level settings' slot
// accessors and defaults, as the runner and the camera read them.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/CameraInput.h"
#include "game/camera/LevelRecords.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;
namespace Z = ZeruzEngine;

TEST(CameraDelayLine, FreshAndFilledLinesGiveOneValueAtEveryDelay)
{
    Ref<CameraDelayLine> line = rt::New<CameraDelayLine>();
    ASSERT_EQ(line->m_count, 61);
    ASSERT_EQ(line->m_hSamples->get_Length(), 61);
    const float delays[] = {-1.0f, 0.0f, 0.004f, 1.0f / 60.0f, 0.5f, 0.99f, 1.0f, 7.0f};
    for (float d : delays)
        EXPECT_EQ(line->Sample(d), 0.0f) << "delay " << d;
    EXPECT_EQ(line->Fill(3.25f).Get(), line.Get());
    for (float d : delays)
        EXPECT_EQ(line->Sample(d), 3.25f) << "delay " << d;
}

TEST(CameraDelayLine, PushesShiftOlderAndDelaysInterpolateBetweenFrames)
{
    Ref<CameraDelayLine> line = rt::New<CameraDelayLine>();
    const float a = 2.0f, b = -6.0f;
    EXPECT_EQ(line->Push(a).Get(), line.Get());
    line->Push(b);
    EXPECT_EQ(line->m_hSamples->data()[0], b);
    EXPECT_EQ(line->m_hSamples->data()[1], a);
    EXPECT_EQ(line->m_hSamples->data()[2], 0.0f);
    EXPECT_EQ(line->Sample(0.0f), b);
    EXPECT_NEAR(line->Sample(1.0f / 60.0f), a, 1e-5f);
    EXPECT_NEAR(line->Sample(1.0f / 120.0f), (a + b) * 0.5f, 1e-5f);
    EXPECT_EQ(line->Sample(-0.25f), b);

    // Sixty-one frames of a ramp: i frames ago holds 100 - i, so a delay
    // reads 100 - 60 x delay, and past one second the oldest sample.
    for (int i = 0; i <= 100; ++i)
        line->Push(static_cast<float>(i));
    struct Case
    {
        float delay, want;
    } cases[] = {{0.0f, 100.0f}, {0.25f, 85.0f}, {0.5f + 1.0f / 240.0f, 69.75f}, {1.0f, 40.0f}, {1.5f, 40.0f}, {100.0f, 40.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(line->Sample(c.delay), c.want, 1e-3f) << "delay " << c.delay;
}

TEST(CameraInput, NewRecordStandsBehindAndAboveAndLooksAtTheRider)
{
    Ref<CameraInput> input = rt::New<CameraInput>();
    EXPECT_EQ(input->m_cameraOffset, Z::Vector3(0.0f, 2.0f, -6.0f));
    EXPECT_EQ(input->m_lookOffset, Z::Vector3());
    EXPECT_EQ(input->m_eulerOffset, Z::Vector3());
    EXPECT_EQ(input->m_position, Z::Vector3());
    EXPECT_EQ(input->m_fAnchorBlend, 0.0f);
    const Z::Quaternion q = input->m_anchorRotation;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(input->m_mode, 0);
    EXPECT_EQ(input->m_pathFlag, 1);
    EXPECT_FALSE(input->m_external);
    EXPECT_FALSE(input->m_noiseLinear);
    EXPECT_EQ(input->m_fFollowStiffness, 0.0f);
    // The camera at the offset looks along +z at the rider: its look
    // direction from the offset to the look point is straight ahead and down.
    Z::Vector3 look = input->m_lookOffset - input->m_cameraOffset;
    EXPECT_EQ(look, Z::Vector3(0.0f, -2.0f, 6.0f));

    Ref<RiderSnapshot> rider = rt::New<RiderSnapshot>();
    EXPECT_EQ(rider->m_forward, Z::Vector3());
    EXPECT_EQ(rider->m_fHeight, 0.0f);
}

// A rider's snapshot from its character: the track position and frame, the
// lateral offset alone for an extra rider and with its additional part for
// the controlled one, and the height with the ground and surface under it
// along the up (the character without a root node).  A surface roll turns
// right and up, and the lateral vector with them.
TEST(RiderSnapshot, CapturesTheTrackPoseAndTheLeadAddsTheExtraLateralOffset)
{
    struct Case
    {
        bool lead, rolled;
        float lateral;
        Z::Vector3 right, up;
    } cases[] = {
        {false, false, 1.5f, {1, 0, 0}, {0, 1, 0}},
        {true, false, 2.0f, {1, 0, 0}, {0, 1, 0}},
        // 90 degrees about the forward (+z): right to +y, up to -x.
        {true, true, 2.0f, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<Character> rider = rt::New<Character>();
        rider->m_vTrackPosition = Z::Vector3(1.0f, 2.0f, 3.0f);
        rider->m_vForward = Z::Vector3(0.0f, 0.0f, 1.0f);
        rider->m_vRight = Z::Vector3(1.0f, 0.0f, 0.0f);
        rider->m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
        rider->m_fLateralOffset = 1.5f;
        rider->m_fExtraLateralOffset = 0.5f;
        rider->m_fHeightOffset = 0.42f;
        rider->m_fPosedGroundHeight = 0.1f;
        rider->m_fPosedSurfaceHeight = 0.05f;
        rider->m_bSurfaceTiltActive = c.rolled;
        rider->m_qSurfaceRoll = Z::Quaternion::AngleAxis(90.0f, Z::Vector3(0.0f, 0.0f, 1.0f));
        Ref<RiderSnapshot> s = rt::New<RiderSnapshot>();
        if (c.lead)
            s->CaptureLead(rider);
        else
            s->Capture(rider);
        const std::string what = std::string(c.lead ? "lead" : "extra") + (c.rolled ? " rolled" : "");
        EXPECT_EQ(s->m_position, Z::Vector3(1.0f, 2.0f, 3.0f)) << what;
        EXPECT_EQ(s->m_forward, Z::Vector3(0.0f, 0.0f, 1.0f)) << what;
        const float height = 0.42f + 0.1f + 0.05f;
        EXPECT_FLOAT_EQ(s->m_fLateral, c.lateral) << what;
        EXPECT_FLOAT_EQ(s->m_fHeight, height) << what;
        const auto at = [](Z::Vector3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(at(s->m_right, k), at(c.right, k), 1e-6f) << what << " right " << k;
            EXPECT_NEAR(at(s->m_up, k), at(c.up, k), 1e-6f) << what << " up " << k;
            EXPECT_NEAR(at(s->m_lateralVector, k), at(c.right, k) * c.lateral, 1e-5f) << what << " lateral vector " << k;
            EXPECT_NEAR(at(s->m_heightVector, k), at(c.up, k) * height, 1e-5f) << what << " height vector " << k;
        }
        EXPECT_EQ(s->m_fRollDrive, 0.0f);
        EXPECT_EQ(s->m_fPitchDrive, 0.0f);
        EXPECT_EQ(s->m_fYawDrive, 0.0f);
    }
}

// Every slot's value as its accessor returns it, so one table drives the
// fallback and default checks.
struct SlotAccessor
{
    const char* name;
    float (RenderFxSettings::*get)(uint32_t);
    float fresh;     // a new component's value on every slot
    float fallback;  // slot 18 and above
};

const SlotAccessor kAccessors[] = {
    {"GetDisplaceSpeed", &RenderFxSettings::GetDisplaceSpeed, 65.0f, 0.0f},
    {"GetValue", &RenderFxSettings::GetValue, 0.0f, 0.0f},
    {"GetAux", &RenderFxSettings::GetAux, 1.0f, 0.0f},
    {"GetLateralOffset", &RenderFxSettings::GetLateralOffset, 0.0f, 0.0f},
    {"GetSecondaryOffset", &RenderFxSettings::GetSecondaryOffset, 0.0f, 0.0f},
    {"GetNodeOffset", &RenderFxSettings::GetNodeOffset, 0.0f, 0.0f},
    {"GetAnimScale", &RenderFxSettings::GetAnimScale, 1.0f, 1.0f},
    {"GetTrackScale", &RenderFxSettings::GetTrackScale, 1.0f, 1.0f},
    {"GetTrackBlend", &RenderFxSettings::GetTrackBlend, 1.0f, 1.0f},
    {"GetLightIntensity", &RenderFxSettings::GetLightIntensity, 1.0f, 0.0f},
};

bool IsColor(Z::Color c, float r, float g, float b, float a) { return c.r == r && c.g == g && c.b == b && c.a == a; }

TEST(RenderFxSettings, FreshComponentGivesTheDefaultsOnEverySlotAndFallbacksPastThem)
{
    // A component without its engine object, so fields are read through the
    // plain pointer (the engine-object handle would call it destroyed).
    Ref<RenderFxSettings> s = rt::New<RenderFxSettings>();
    for (const SlotAccessor& a : kAccessors)
    {
        for (uint32_t slot = 0; slot < 18; ++slot)
            EXPECT_EQ((s.Get()->*a.get)(slot), a.fresh) << a.name << " slot " << slot;
        for (uint32_t slot : {18u, 19u, 1000u, 0xFFFFFFFFu})
            EXPECT_EQ((s.Get()->*a.get)(slot), a.fallback) << a.name << " slot " << slot;
    }
    for (uint32_t slot : {0u, 17u, 18u, 0x80000000u})
        EXPECT_TRUE(IsColor(s.Get()->GetLightColor(slot), 1, 1, 1, 1)) << slot;
    EXPECT_TRUE(IsColor(s.Get()->m_overlayColor4, 0, 0, 0, 0));
    EXPECT_EQ(s.Get()->m_cameraOffset, Z::Vector3(0.0f, 2.0f, -6.0f));
    EXPECT_EQ(s.Get()->m_fForwardBlend, 1.0f);
    EXPECT_EQ(s.Get()->m_fUpBlend, 1.0f);
    EXPECT_EQ(s.Get()->m_fLateralRange, 5.0f);
    EXPECT_EQ(s.Get()->m_fHeightRange, 5.0f);
    EXPECT_EQ(s.Get()->m_fRideScale, 8.0f);
    EXPECT_EQ(s.Get()->m_iCount, 8);
    EXPECT_TRUE(s.Get()->m_bFlag0 && s.Get()->m_bFlag12 && s.Get()->m_bFlag24);
    EXPECT_EQ(s.Get()->m_sText15->get_Length(), 0);
    // The ramps give their input back on 0..1; the distance scale stays 1.
    for (float x : {0.0f, 0.25f, 1.0f})
    {
        EXPECT_NEAR(s.Get()->m_hYawCurve->Evaluate(x), x, 1e-5f);
        EXPECT_NEAR(s.Get()->m_hHeightDistanceCurve->Evaluate(x), x, 1e-5f);
        EXPECT_NEAR(s.Get()->m_hDistanceScaleCurve->Evaluate(x), 1.0f, 1e-6f);
    }
}

TEST(RenderFxSettings, AccessorsReadEachSlotsOwnFieldAndSlotZeroHasNoNodeOffset)
{
    Ref<RenderFxSettings> s = rt::New<RenderFxSettings>();
    // Slot 11 is declared between 5 and 6: the accessors still index by
    // number.
    s.Get()->m_fDisplaceSpeed11 = 11.5f;
    s.Get()->m_fDisplaceSpeed6 = 6.5f;
    s.Get()->m_fTrackOffset17 = -3.0f;
    s.Get()->m_fNodeOffset1 = 0.75f;
    s.Get()->m_fLightIntensity0 = 4.0f;
    s.Get()->m_fTrackBlend9 = 2.5f;  // read as it stands, not clamped
    s.Get()->m_lightColor11 = Z::Color(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(s.Get()->GetDisplaceSpeed(11), 11.5f);
    EXPECT_EQ(s.Get()->GetDisplaceSpeed(6), 6.5f);
    EXPECT_EQ(s.Get()->GetDisplaceSpeed(5), 65.0f);
    EXPECT_EQ(s.Get()->GetDisplaceSpeed(12), 65.0f);
    EXPECT_EQ(s.Get()->GetValue(17), -3.0f);
    EXPECT_EQ(s.Get()->GetNodeOffset(1), 0.75f);
    EXPECT_EQ(s.Get()->GetNodeOffset(0), 0.0f);
    EXPECT_EQ(s.Get()->GetLightIntensity(0), 4.0f);
    EXPECT_EQ(s.Get()->GetTrackBlend(9), 2.5f);
    EXPECT_TRUE(IsColor(s.Get()->GetLightColor(11), 0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(IsColor(s.Get()->GetLightColor(10), 1, 1, 1, 1));
}

TEST(LevelRecords, ComparersOrderByTheirKeyAndTieAtZero)
{
    auto entry = [](int32_t i) {
        Ref<IndexedEntry> e = rt::New<IndexedEntry>();
        e->index = i;
        return e;
    };
    EXPECT_EQ(rt::New<IndexedEntry>()->index, -1);
    struct Case
    {
        int32_t a, b, want;
    } cases[] = {{3, 1, 1}, {1, 3, -1}, {2, 2, 0}, {-1, -1, 0}, {INT32_MIN, INT32_MAX, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IndexedEntry::CompareByIndex(entry(c.a), entry(c.b)), c.want) << c.a << " " << c.b;
        // The pair compares only its second id.
        EXPECT_EQ(PairKey::CompareBySecond(rt::New<PairKey>(c.b, c.a), rt::New<PairKey>(c.a, c.b)), c.want) << c.a << " " << c.b;
    }
    Ref<PairKey> k = rt::New<PairKey>(7, 9);
    EXPECT_EQ(k->first, 7);
    EXPECT_EQ(k->second, 9);
    EXPECT_EQ(rt::New<ListRecord>()->items->get_Count(), 0);
}

TEST(LevelRecords, MarkerResetWithoutANodeClearsOnlyTheValues)
{
    Ref<SlotMarker> m = rt::New<SlotMarker>();
    EXPECT_EQ(m->index, -1);
    m->index = 4;
    m->count = 9;
    m->position = Z::Vector2(1.5f, -2.0f);
    m->value = 12;
    m->active = true;
    m->Reset();
    EXPECT_EQ(m->index, -1);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->position.x, 0.0f);
    EXPECT_EQ(m->position.y, 0.0f);
    EXPECT_EQ(m->value, 0);
    EXPECT_FALSE(m->active);
    EXPECT_EQ(m->node.Get(), nullptr);
}

TEST(LevelRecords, RunnerDataHoldsItsDefaultContainers)
{
    Ref<LevelRunnerData> d = rt::New<LevelRunnerData>();
    ASSERT_NE(LevelRunnerData::s_hRegistry.Get(), nullptr);
    EXPECT_EQ(LevelRunnerData::s_hRegistry->get_Count(), 0);
    EXPECT_EQ(d.Get()->m_limit, 18000);
    EXPECT_TRUE(d.Get()->m_flagA && d.Get()->m_flagB && d.Get()->m_flagC && d.Get()->m_flagD && d.Get()->m_flagE);
    EXPECT_EQ(d.Get()->m_index, -1);
    EXPECT_EQ(d.Get()->m_sectionIndex, -1);
    EXPECT_EQ(d.Get()->m_countA, 1);
    EXPECT_EQ(d.Get()->m_countB, 1);
    EXPECT_EQ(d.Get()->m_hBuffer->get_Length(), 128);
    for (int32_t n : {d.Get()->m_hSlotTable->get_Length(), d.Get()->m_hSlotValues->get_Length(), d.Get()->m_hSnapshots->get_Length(),
                      d.Get()->m_hSlotTablesA->get_Length(), d.Get()->m_hSlotTablesB->get_Length(), d.Get()->m_hSlotTablesC->get_Length()})
        EXPECT_EQ(n, 18);
    EXPECT_EQ(d.Get()->m_hList->get_Count() + d.Get()->m_hEntries->get_Count() + d.Get()->m_hEntriesB->get_Count() + d.Get()->m_hEntriesC->get_Count(), 0);
    EXPECT_EQ(d.Get()->m_hMap->get_Count() + d.Get()->m_hMapB->get_Count(), 0);
    EXPECT_EQ(d.Get()->m_hCameraInput->m_cameraOffset, Z::Vector3(0.0f, 2.0f, -6.0f));
    EXPECT_EQ(d.Get()->m_hMarkerA->index, -1);
    EXPECT_NE(d.Get()->m_hMarkerA.Get(), d.Get()->m_hMarkerB.Get());
    EXPECT_NE(d.Get()->m_hSnapshot.Get(), nullptr);
}
}  // namespace
