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

    // Every phase lasts two beats; the main one shows the one cell.
    Ref<Level2DElementConfig> config = m_hSprite->AddComponent<Level2DElementConfig>();
    config->m_hTexture = m_hSheet;
    config->m_vInGameSize = Z::Vector2(kSize, kSize);
    config->m_iSheetColumns = kColumns;
    config->m_iSheetRows = kRows;
    for (int32_t i = 0; i < Level2DElementConfig::kPhases; ++i)
    {
        Ref<Level2DPhaseEntry> phase = rt::New<Level2DPhaseEntry>();
        phase->m_fRate = 0.5f;
        phase->m_aFrames = rt::NewArray<int32_t>(1);
        (*phase->m_aFrames)[0] = kCell;
        config->m_hPhases->Add(phase);
    }

    m_hController = get_gameObject()->AddComponent<Level2DController>();
    m_hController->m_bRenderToTexture = true;
    m_hController->m_bScaleTextureWithView = false;
    m_hController->m_iTextureWidth = kTextureWidth;
    m_hController->m_iTextureHeight = kTextureHeight;
    m_hController->m_hScreenObject = m_hScreen;
    m_hController->m_hPrefabTable->SetSlot(Level2DKinds::SlotOf(kKind), m_hSprite);

    Ref<Level2DSpawnRecord> record = rt::New<Level2DSpawnRecord>();
    record->m_iKind = kKind;
    record->m_fHitTime = kHitTime;
    record->m_iPositionX = kX;
    record->m_iPositionY = kY;
    record->m_hPrefab = m_hSprite;
    m_hController->m_hSpawnRecords->Add(record);
    m_hController->Init(m_hRunner);
    m_hController->OnSeekCompleted();
}

void Level2DDemo::Update()
{
    const float dt = Z::Time::get_deltaTime();
    m_fTime += dt;
    m_hRunner->m_fLevelTime = m_fTime;
    m_hController->Tick(dt, m_fTime);
    m_hController->TickLate(dt, m_fTime);
}
}  // namespace Game

void Game::Level2DDemo::rt_Describe(rt::ClassBuilder<Level2DDemo>& b)
{
    b.Field("m_hScreen", &Level2DDemo::m_hScreen)
        .Field("m_hSprite", &Level2DDemo::m_hSprite)
        .Field("m_hSheet", &Level2DDemo::m_hSheet)
        .Field("m_hController", &Level2DDemo::m_hController, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRunner", &Level2DDemo::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fTime", &Level2DDemo::m_fTime, rt::kFieldPrivate)
        .Method<&Level2DDemo::Start>("Start")
        .Method<&Level2DDemo::Update>("Update");
}

ZERUZ_REGISTER(Game::Level2DDemo)
