// A session installed as the main one, a runner whose level time a test
// sets, and the characters the test made, for the level actors' tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "game/character/Character.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/game/levelobjects/StraightTrack.h"

namespace actortest
{
template <typename Session>
class ActorSessionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::InstallNullDevice();
        m_Previous = Game::Services::m_hSession;
        m_Session = rt::New<Session>();
        Game::Services::m_hSession = m_Session;
        m_Runner = rt::New<ZeruzEngine::GameObject>(rt::NewString("Runner"))->template AddComponent<Game::LevelRunner>();
    }
    void TearDown() override
    {
        Game::Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Session = nullptr;
        m_Runner = nullptr;
        m_Characters.clear();
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
        gametest::RemoveNullDevice();
    }
    // Player 0 or extra character i of the session.
    void AddCharacter(int32_t i, rt::Ref<Game::Character> c)
    {
        c->m_iIndex = i;
        if (i == 0)
            m_Session->SetPlayerRaw(c);
        else
            m_Session->SetExtraCharacter(i, c);
        m_Characters.push_back(c);
    }
    template <typename T>
    rt::Ref<T> Actor()
    {
        rt::Ref<T> a = rt::New<ZeruzEngine::GameObject>(rt::NewString("Actor"))->template AddComponent<T>();
        a->Init(m_Runner);
        return a;
    }
    // Both riders of a hand-over on a straight track of their own, 100
    // long: the session's record shows the stand-in and gives it its track
    // as it starts riding; the rider already has its own.
    void RideStraightTracks(rt::Ref<Game::Character> rider, rt::Ref<Game::Character> standIn)
    {
        rt::Ref<Game::CheckpointRecord> record = rt::New<Game::CheckpointRecord>();
        rt::Ref<Game::PlayerCheckpointState> shown = rt::New<Game::PlayerCheckpointState>();
        shown->shown = true;
        record->playerSlots->Add(standIn->m_iIndex);
        record->playerStates->set_Item(standIn->m_iIndex, shown);
        record->playerTracks->set_Item(standIn->m_iIndex, gametest::StraightTrack(100.0f));
        m_Session->m_hCheckpoint = record;
        rider->m_hCheckpoint = record;
        rider->m_hTrack = gametest::StraightTrack(100.0f);
    }
    void SeekTo(rt::Ref<Game::LevelObject> a, int32_t frame)
    {
        m_Runner->m_fLevelTime = Game::FrameTime::ToSeconds(frame);
        a->OnSeek();
    }

    rt::Ref<Game::GameFlowController> m_Previous;
    rt::Ref<Session> m_Session;
    rt::Ref<Game::LevelRunner> m_Runner;
    std::vector<rt::Ref<Game::Character>> m_Characters;
};
}  // namespace actortest
