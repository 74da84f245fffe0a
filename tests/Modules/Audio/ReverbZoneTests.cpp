// Reverb zones: defaults, presets against user properties, the consistency
// clamps, and the kit reverb of an enabled zone over a real system.
#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/AudioTestSupport.h"

namespace
{
// Builds zones in two ways. The first two tests take a bare object made by this helper, which has
// no GameObject and gets its values from Reset, and write its fields directly before calling the
// method under test. The last test puts the component on a GameObject while an audio manager runs,
// so a kit reverb exists and can be read back. Bare zones end with DestroySingleObject, the
// GameObject with DestroyObject.
AudioReverbZone* NewReverbZone()
{
    auto* zone = static_cast<AudioReverbZone*>(Object::Produce(TypeOf<AudioReverbZone>(), TypeOf<AudioReverbZone>(), 0, kMemBaseObject, kCreateObjectDefault));
    zone->Reset();
    return zone;
}
}

TEST(AudioReverbZone, DefaultsPresetsAndUserProperties)
{
    AudioReverbZone* zone = NewReverbZone();
    EXPECT_EQ(zone->m_MinDistance, 10.0f);
    EXPECT_EQ(zone->m_MaxDistance, 15.0f);
    EXPECT_EQ(zone->m_ReverbPreset, 1);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_EQ(zone->m_RoomHF, -100);
    EXPECT_EQ(zone->m_DecayTime, 1.49f);
    EXPECT_EQ(zone->m_HFReference, 5000.0f);
    // The user selection starts from the last preset's values, on row 0.
    zone->m_ReverbPreset = 27;
    // Changed after selecting 27, so ApplyPreset has a value it could overwrite. Both -500 and the
    // earlier 1.49 must survive it.
    zone->m_Room = -500;
    zone->ApplyPreset();
    EXPECT_EQ(zone->m_Room, -500);
    EXPECT_EQ(zone->m_DecayTime, 1.49f);
    const FMOD_REVERB_PROPERTIES user = zone->GetProperties(27);
    EXPECT_EQ(user.Environment, -1);
    EXPECT_EQ(user.Flags, 831u);
    EXPECT_EQ(user.Room, -500);
    EXPECT_EQ(user.DecayHFRatio, 0.83f);
    // The row comes from the argument, not from m_ReverbPreset, which is still 27 here.
    EXPECT_EQ(zone->GetProperties(23).ModulationDepth, 0.348f);
    // A negative preset from stored data is read as row 0, never before the table.
    EXPECT_EQ(zone->GetProperties(-4).Environment, -1);
    DestroySingleObject(zone);
}

TEST(AudioReverbZone, ConsistencyClamps)
{
    // Two negatives both become 0. With 20 and 12 the maximum is raised to the minimum, giving 20
    // and 20; the minimum is not lowered.
    struct Case { float minIn, maxIn, minOut, maxOut; } distances[] = {{-3, -5, 0, 0}, {20, 12, 20, 20}};
    for (const Case& c : distances)
    {
        AudioReverbZone* zone = NewReverbZone();
        zone->m_MinDistance = c.minIn;
        zone->m_MaxDistance = c.maxIn;
        zone->CheckConsistency();
        EXPECT_EQ(zone->m_MinDistance, c.minOut);
        EXPECT_EQ(zone->m_MaxDistance, c.maxOut);
        DestroySingleObject(zone);
    }
    AudioReverbZone* zone = NewReverbZone();
    zone->m_Room = 500;
    zone->m_Reflections = 1500;
    zone->m_DecayTime = 0;
    // The two references meet at 1000 from opposite sides: 500 is raised to it as a lower bound,
    // 2000 is cut to it as an upper bound.
    zone->m_HFReference = 500;
    zone->m_LFReference = 2000;
    zone->m_ReverbPreset = -2;
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_Room, 0);
    EXPECT_EQ(zone->m_Reflections, 1000);
    EXPECT_EQ(zone->m_DecayTime, 0.1f);
    EXPECT_EQ(zone->m_HFReference, 1000.0f);
    EXPECT_EQ(zone->m_LFReference, 1000.0f);
    EXPECT_EQ(zone->m_ReverbPreset, 0);
    DestroySingleObject(zone);
}

TEST(AudioReverbZone, EnabledZonesOwnAPositionedReverbUntilShutdown)
{
    // Declared before the GameObject, so the manager is there when the zone is created and
    // outlives it.
    AudioManagerFixture fixture;
    GameObject* go = CreateGameObjectWithComponents("Zone", {"Transform", "AudioReverbZone"});
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    AudioReverbZone* zone = go->QueryComponent<AudioReverbZone>();
    ASSERT_NE(zone->GetReverb(), nullptr);
    EXPECT_FALSE(fixture.manager->m_ReverbZones.empty());
    fixture.manager->Update(0.02f, 0.02f);
    FMOD_VECTOR at{};
    float minDistance = 0, maxDistance = 0;
    ASSERT_EQ(zone->GetReverb()->get3DAttributes(&at, &minDistance, &maxDistance), FMOD_OK);
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(maxDistance, 15.0f);
    FMOD_REVERB_PROPERTIES p{};
    zone->GetReverb()->getProperties(&p);
    EXPECT_EQ(p.Room, -1000);
    bool active = false;
    zone->GetReverb()->getActive(&active);
    EXPECT_TRUE(active);
    zone->SetEnabled(false);
    EXPECT_TRUE(fixture.manager->m_ReverbZones.empty());
    // Enabled again so that the shutdown below meets a registered zone.
    zone->SetEnabled(true);
    fixture.manager->CloseFMOD();
    EXPECT_EQ(zone->GetReverb(), nullptr);
    // Closing the kit drops the reverb but keeps the zone's registration.
    EXPECT_FALSE(fixture.manager->m_ReverbZones.empty());
    DestroyObject(go);
}
