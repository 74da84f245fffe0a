#include "game/level2d/Level2DDemo.h"

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void Level2DDemo::Start()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    m_hRunner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    m_hRunner->m_iBpm = 120;
    m_hRunner->m_fBeatLength = 0.5f;
    session->m_hRunner = m_hRunner;

    m_hController = get_gameObject()->AddComponent<Level2DController>();
    m_hController->m_bRenderToTexture = true;
    m_hController->m_bScaleTextureWithView = false;
    m_hController->m_iTextureWidth = kTextureWidth;
    m_hController->m_iTextureHeight = kTextureHeight;
    m_hController->m_hScreenObject = m_hScreen;
    // The level's table takes the kind's prefab and the hit-box marker
    // from the resources, as a level saved without its own prefabs does.
    m_hController->m_hPrefabTable->LoadBulletPrefabs();
    if (m_iScene == 1)
    {
        m_hController->m_hPrefabTable->GetPrefab(16);
        m_hController->m_hPrefabTable->GetPrefab(1);
        m_hController->m_hPrefabTable->GetPrefab(4);
        AddRecord(16, kBossHitTime, kBossX, kBossY);
        AddRecord(1, kBossHitTime, kPickupX, kPickupY);
        AddRecord(4, kShipHitTime, kShipX, kShipY);
    }
    else
    {
        m_hController->m_hPrefabTable->GetPrefab(kKind);
        m_hController->m_hPrefabTable->GetPrefab(0);
        AddRecord(0, kHitTime, kFigureX, kFigureY);
        AddRecord(kKind, kHitTime, kX, kY);
    }
    m_hController->Init(m_hRunner);
    m_hController->OnSeekCompleted();
}

void Level2DDemo::AddRecord(int32_t kind, float hitTime, int32_t x, int32_t y)
{
    Ref<Level2DSpawnRecord> record = rt::New<Level2DSpawnRecord>();
    record->m_iKind = kind;
    record->m_fHitTime = hitTime;
    record->m_iPositionX = x;
    record->m_iPositionY = y;
    m_hController->m_hSpawnRecords->Add(record);
}

void Level2DDemo::Update()
{
    const float dt = Z::Time::get_deltaTime();
    m_fTime += dt;
    m_hRunner->m_fLevelTime = m_fTime;
    if (!m_bShot && m_fTime >= kShotTime && m_hController->m_hPlayer != nullptr)
    {
        m_bShot = true;
        m_hController->m_hPlayer->Shoot(2, 0.0f);
    }
    m_hController->Tick(dt, m_fTime);
    m_hController->TickLate(dt, m_fTime);
}
}  // namespace Game

void Game::Level2DDemo::rt_Describe(rt::ClassBuilder<Level2DDemo>& b)
{
    b.Field("m_hScreen", &Level2DDemo::m_hScreen)
        .Field("m_iScene", &Level2DDemo::m_iScene)
        .Field("m_hController", &Level2DDemo::m_hController, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRunner", &Level2DDemo::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fTime", &Level2DDemo::m_fTime, rt::kFieldPrivate)
        .Field("m_bShot", &Level2DDemo::m_bShot, rt::kFieldPrivate)
        .Method<&Level2DDemo::Start>("Start")
        .Method<&Level2DDemo::Update>("Update");
}

ZERUZ_REGISTER(Game::Level2DDemo)
