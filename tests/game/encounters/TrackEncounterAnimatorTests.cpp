// A track encounter's animator states over a controller compiled in the
// test: the appear state when it shows, cross-fades to the pre-active,
// active and engaged states, and the finish state on the last blow.
#include <gtest/gtest.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/FrameTime.h"
#include "game/levelobjects/LevelObject.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"

namespace encounteranimatortest
{
using namespace Game;
namespace Z = ZeruzEngine;

class TrackEncounterAnimator : public actortest::ActorSessionFixture<GameFlowController>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_Controller = actortest::CompileTestController({{"Base", {"Idle", "Appear", "Finish", "PreActive", "Active", "Engaged"}, 1.0f}});
        m_Set = rt::New<TrackEncounterSet>();
    }
    void TearDown() override
    {
        m_Set->DestroyRoot();
        m_Set = nullptr;
        m_Animator = nullptr;
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        ActorSessionFixture::TearDown();
        // A controller goes once the animators running it are gone.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    void Run(int32_t from, int32_t to)
    {
        for (int32_t f = from; f <= to; ++f)
            m_Set->Update(1.0f / 60.0f, 1.0f / 60.0f, FrameTime::ToSeconds(f), 1.0f, true);
    }
    // The state the animator is in once a cross-fade of the given length ran.
    bool InState(const char* name, float settle)
    {
        m_Animator->Update(settle);
        return m_Animator->GetCurrentAnimatorStateInfo(0).get_shortNameHash() == Z::Animator::StringToHash(rt::NewString(name));
    }

    Ref<ObjectFactory> m_PreviousFactory;
    AnimatorController* m_Controller = nullptr;
    Ref<TrackEncounterSet> m_Set;
    Ref<Z::Animator> m_Animator;
};

TEST_F(TrackEncounterAnimator, EachPhaseDrivesItsState)
{
    Ref<TrackEncounterEntry> entry = rt::New<TrackEncounterEntry>();
    entry->m_iFrame = 120;
    entry->m_hValues->m_iActiveFrame = 60;
    Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Creature"));
    m_Animator = actortest::ControlledTestAnimator(body, m_Controller);
    // As the set-up leaves the animator it finds: keeping its state while hidden.
    m_Animator->set_keepAnimatorControllerStateOnDisable(true);
    entry->m_hValues->m_hObject = body;
    m_Set->Add(nullptr, entry, nullptr);
    Ref<TrackEncounter> e = m_Set->Get(0);
    // This world has no scripting class to find the animator by.
    e->animator = m_Animator;

    Run(0, 80);
    EXPECT_TRUE(InState("Idle", 0.0f)) << "not shown yet";
    Run(81, 100);
    EXPECT_TRUE(InState("Appear", 0.0f));
    // Pre-active half a second before the active time (3 s).
    Run(101, 155);
    EXPECT_TRUE(InState("PreActive", 0.3f));
    Run(156, 185);
    EXPECT_TRUE(InState("Active", 0.3f));
    e->SetTouched(true);
    Run(186, 186);
    EXPECT_TRUE(e->engaged);
    EXPECT_TRUE(InState("Engaged", 0.3f));
    e->TakeDamage(e->health);
    EXPECT_TRUE(e->finished);
    EXPECT_TRUE(InState("Finish", 0.0f));
    // A seek back into the appearance applies the appear state again.
    e->Seek(1.8f);
    EXPECT_TRUE(InState("Appear", 0.0f));
}
}  // namespace encounteranimatortest
