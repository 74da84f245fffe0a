// A level's events as the data builder writes them into the runner's
// serialized list, nested records, lists and curves included, loaded back
// and compared with the same events made in code.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/LevelEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/scene/SceneFixture.h"

namespace leveleventdatatest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Checks that level data written as text fields loads into a LevelRunner as the same values that
// code would build. The fixture hands the text to the scene fixture, then a test loads the prefab,
// takes its runner and reads either the event list or the slot state tables. The event test builds
// three events by hand and compares them through Equals, so a value edited in the text must be
// edited in the test as well. Fields left out of the text are expected to match what a freshly
// constructed event holds.
const char kDescription[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource prefabs/level 1:1
object 90 MonoScript
name LevelRunner
class LevelRunner
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name Level
active 1
component 2
component 3
object 2 Transform
object 3 MonoBehaviour
script 1:90
enabled 1
field m_hTimelineEvents[0].m_iId 7
field m_hTimelineEvents[0].m_iKind 13
field m_hTimelineEvents[0].m_iFrame 240
field m_hTimelineEvents[0].m_hTimedAction.m_bEnabled 1
field m_hTimelineEvents[0].m_hTimedAction.m_iPromptId 3
field m_hTimelineEvents[0].m_hTimedAction.m_vPrompt.x 0.25
field m_hTimelineEvents[0].m_aParams[0].m_iValue 4
field m_hTimelineEvents[0].m_aParams[0].m_sName Beat
field m_hTimelineEvents[0].m_aParams[2].m_bFlag 1
field m_hTimelineEvents[0].m_aTags[0].m_iId 9
field m_hTimelineEvents[0].m_aTags[0].m_bFlag 1
field m_hTimelineEvents[1].m_iId 8
field m_hTimelineEvents[1].m_iKind 12
field m_hTimelineEvents[1].m_iFrame 300
field m_hTimelineEvents[1].m_iValue 2
field m_hTimelineEvents[1].m_hSoundCue.m_fVolume 0.8
field m_hTimelineEvents[1].m_hSoundCue.m_bRandomPitch 1
field m_hTimelineEvents[1].m_hSoundCue.m_fPitchMin 0.9
field m_hTimelineEvents[1].m_hSoundCue.m_iLengthFrames 30
field m_hTimelineEvents[1].m_hSoundCue.m_vOffset.y 1.5
field m_hTimelineEvents[1].m_aParams[2].m_vVector.z -2
field m_hTimelineEvents[1].m_hSessionCue.m_aInts 3 5
field m_hTimelineEvents[1].m_hSessionCue.m_aNames Left Right
field m_hTimelineEvents[1].m_hSessionCue.m_hCurveA 0:0 1:2:0.5:0.5
field m_hTimelineEvents[1].m_aInts 11 12 13
field m_hTimelineEvents[1].m_aTexts[0].m_sTextA Go
field m_hTimelineEvents[1].m_aCurves[0].m_iC 4
field m_hTimelineEvents[1].m_aCurves[0].m_hCurve 0:1 2:0
field m_hTimelineEvents[2].m_iId 9
field m_hTimelineEvents[2].m_iKind 17
field m_hTimelineEvents[2].m_iFrame 360
field m_hTimelineEvents[2].m_hCurve 0:0 0.5:1 1:0
field m_hTimelineEvents[2].m_aParams[0].m_fValue -0.5
field m_hTimelineEvents[2].m_aParams[1].m_fValue 0.3
field m_hTimelineEvents[2].m_hMotion.m_hCurveC 0:3
field m_hTimelineEvents[2].m_hCurveCue.m_iPositionX 640
field m_hTimelineEvents[2].m_hTransformCue.m_sName Path
field m_hTimelineEvents[2].m_hStyle.m_sText Hello
field m_hTimelineEvents[2].m_bFlagE 1
field m_hSlotStatesA[2].m_aHashes 77 88
field m_hSlotStatesA[2].m_aLoops 1 0
field m_hSlotStatesA[2].m_aLengths 1.5 2.25
field m_hSlotStatesB[0].m_aHashes 88
field m_hSlotStatesB[0].m_aLoops 1
field m_hSlotStatesB[0].m_aLengths 0.5
)";

// The two files in the text refer to each other by number: 1:1 is object 1 of the external
// resources.assets, the Level object, and script 1:90 leads back to the MonoScript in
// globalgamemanagers. Renumbering an object means changing the reference to it too.
class LevelEventData : public scenefixture::SceneUtilFixture
{
protected:
    const char* Description() const override { return kDescription; }
    // The runner's fields name audio and animation classes.
    void SetUp() override
    {
        scenefixture::JoinModuleAssemblies();
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so if the script check
        // below fails, the prefab is not loaded at all.
        scenefixture::SceneUtilFixture::SetUp();
        // The script asset loads with the managers, before the prefab.
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 90)), nullptr);
    }
};

// Makes a new curve per call, so the events built here share none. Keys are time and value,
// optionally followed by two tangents: {1, 2, 0.5, 0.5} is the counterpart of 1:2:0.5:0.5 in the
// text.
Ref<Z::AnimationCurve> Curve(std::initializer_list<Z::Keyframe> keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (const Z::Keyframe& k : keys)
        c->AddKey(k);
    return c;
}

TEST_F(LevelEventData, EventsWrittenByTheBuilderLoadEqualToTheirDescription)
{
    // The text registers the prefab as prefabs/level, so this load also depends on the lookup
    // ignoring case.
    Ref<Z::GameObject> level = Z::Resources::Load<Z::GameObject>(Str("Prefabs/Level"));
    ASSERT_NE(level.Get(), nullptr);
    Ref<LevelRunner> runner = level->GetComponent<LevelRunner>();
    ASSERT_NE(runner.Get(), nullptr);
    List<Ref<LevelEvent>>* loaded = runner->m_hTimelineEvents.Get();
    // Fatal, because the loop further down indexes events 0 to 2.
    ASSERT_EQ(loaded->get_Count(), 3);

    // The arguments are id, kind, frame and value. Kind 13 switches the timed action on in the
    // constructor, which is why m_bEnabled is written in the text but not set here.
    Ref<LevelEvent> cue = rt::New<LevelEvent>(7, 13, 240, 0);
    cue->m_hTimedAction->m_iPromptId = 3;
    cue->m_hTimedAction->m_vPrompt.x = 0.25f;
    cue->Param(0)->m_iValue = 4;
    cue->Param(0)->m_sName = Str("Beat");
    cue->Param(2)->m_bFlag = true;
    cue->AddTag(9, true);

    Ref<LevelEvent> sound = rt::New<LevelEvent>(8, 12, 300, 2);
    sound->m_hSoundCue->m_fVolume = 0.8f;
    sound->m_hSoundCue->m_bRandomPitch = true;
    sound->m_hSoundCue->m_fPitchMin = 0.9f;
    sound->m_hSoundCue->m_iLengthFrames = 30;
    sound->m_hSoundCue->m_vOffset.y = 1.5f;
    sound->Param(2)->m_vVector.z = -2.0f;
    // Lists of plain values stand on one line in the text, here "3 5", while lists of records are
    // written by index. Order counts in both.
    sound->m_hSessionCue->m_aInts->Add(3);
    sound->m_hSessionCue->m_aInts->Add(5);
    sound->m_hSessionCue->m_aNames->Add(Str("Left"));
    sound->m_hSessionCue->m_aNames->Add(Str("Right"));
    sound->m_hSessionCue->m_hCurveA = Curve({{0.0f, 0.0f}, {1.0f, 2.0f, 0.5f, 0.5f}});
    for (int32_t v : {11, 12, 13})
        sound->m_aInts->Add(v);
    Ref<LevelEventText> text = rt::New<LevelEventText>();
    text->m_sTextA = Str("Go");
    sound->m_aTexts->Add(text);
    Ref<LevelEventCurve> entry = rt::New<LevelEventCurve>();
    entry->m_iC = 4;
    entry->m_hCurve = Curve({{0.0f, 1.0f}, {2.0f, 0.0f}});
    sound->m_aCurves->Add(entry);

    Ref<LevelEvent> shake = rt::New<LevelEvent>(9, 17, 360, 0);
    shake->m_hCurve = Curve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    shake->Param(0)->m_fValue = -0.5f;
    shake->Param(1)->m_fValue = 0.3f;
    shake->m_hMotion->m_hCurveC = Curve({{0.0f, 3.0f}});
    shake->m_hCurveCue->m_iPositionX = 640;
    shake->m_hTransformCue->m_sName = Str("Path");
    shake->m_hStyle->m_sText = Str("Hello");
    shake->m_bFlagE = true;

    // Same order as the indices of m_hTimelineEvents in the text, since the comparison goes by
    // position.
    Ref<LevelEvent> expected[] = {cue, sound, shake};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(loaded->get_Item(i)->Equals(expected[i])) << "event " << i;
        // A deep copy of what was loaded is equal too, and stays so when
        // the loaded one changes.
        Ref<LevelEvent> copy = rt::New<LevelEvent>();
        // The target is built without a kind and so begins with no parameter slots; the copy has
        // to bring them over for the comparison to hold.
        copy->CopyFrom(loaded->get_Item(i));
        EXPECT_TRUE(copy->Equals(expected[i])) << "event " << i;
    }
    // One authored difference is seen.
    shake->Param(1)->m_fValue = 0.31f;
    // 0.31 against the loaded 0.3 is well beyond the thousandth that Equals tolerates. The change
    // has to come after the loop, because expected[2] refers to this same event.
    EXPECT_FALSE(loaded->get_Item(2)->Equals(shake));
}

// The slots' animator state tables are baked with the level: each state's
// loop flag and length load as written, for the slot written, in the
// table written; a slot or table left out knows no state.
TEST_F(LevelEventData, TheSlotsStateTablesLoadAsTheLevelWroteThem)
{
    Ref<Z::GameObject> level = Z::Resources::Load<Z::GameObject>(Str("Prefabs/Level"));
    ASSERT_NE(level.Get(), nullptr);
    Ref<LevelRunner> runner = level->GetComponent<LevelRunner>();
    ASSERT_NE(runner.Get(), nullptr);
    // State 88 stands in both tables with different values: in A, slot 2, it is the second entry,
    // no loop and 2.25, and in B, slot 0, it loops for 0.5. Reading the wrong table or pairing the
    // arrays by the wrong index therefore shows up.
    const struct
    {
        bool first;
        int32_t slot, hash;
        bool found, loop;
        float length;
    } cases[] = {
        {true, 2, 77, true, true, 1.5f},   {true, 2, 88, true, false, 2.25f}, {true, 2, 99, false, false, 0.0f},
        {true, 0, 88, false, false, 0.0f}, {false, 0, 88, true, true, 0.5f},  {false, 2, 77, false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        bool loop = false;
        float length = 0.0f;
        rt::Array<Ref<SlotStateTable>>* tables = (c.first ? runner->m_hSlotStatesA : runner->m_hSlotStatesB).Get();
        ASSERT_NE(tables, nullptr);
        // A slot past the end of the array and a slot holding no table both count as a state not
        // found, so the text need not fill the slots it leaves out.
        SlotStateTable* table = c.slot < tables->get_Length() ? tables->data()[c.slot].Get() : nullptr;
        // The null test comes first so that Find is not called without a table.
        EXPECT_EQ(table != nullptr && table->Find(c.hash, &loop, &length), c.found) << c.first << " " << c.slot << " " << c.hash;
        // The outputs are compared just for states that were found; the false and 0 in the other
        // rows are not checked against them.
        if (c.found)
        {
            EXPECT_EQ(loop, c.loop) << c.slot << " " << c.hash;
            EXPECT_FLOAT_EQ(length, c.length) << c.slot << " " << c.hash;
        }
        if (c.first)
        {
            // GetSlotStateValue answers from the first table, and gives 0 for an unknown state:
            // hash 99 in slot 2, or hash 88 in slot 0, which has an entry in the second table
            // alone.
            EXPECT_FLOAT_EQ(runner->GetSlotStateValue(c.slot, c.hash), c.length) << c.slot << " " << c.hash;
        }
    }
}
}  // namespace leveleventdatatest
