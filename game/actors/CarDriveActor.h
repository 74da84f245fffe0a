// The main actor of the song section driven in a car: the car's model
// mirrors player 0's animation, roll, speed and cross-fades, its rig
// mixes the car's sounds, the rider's hands and feet hold the controls,
// and an object track leans with the speed.
#pragma once
#include <cstdint>

#include "game/actors/CarRig.h"
#include "game/actors/LevelActor.h"

namespace Game
{
struct CarDriveActor : LevelActor
{
    // Level data names: the rider's parameters copied to the car, the
    // speed parameter, the screen object hidden on player 12's model and
    // the rider's layer-2 state.
    static constexpr const char* const kParamA = CarModel::kBlendParam;
    static constexpr const char* const kParamB = CarModel::kTurnParam;
    static constexpr const char* const kParamC = CarModel::kLeanParam;
    static constexpr const char* const kParamD = CarModel::kGroundedParam;
    static constexpr const char kSpeedParam[] = "DriveSpeed";
    static constexpr const char kHiddenChild[] = "CarScreen";
    static constexpr const char kRiderState[] = "SeatedDrive";
    static constexpr int32_t kScreenPlayer = 12;

    Ref<CarModel> m_hCarModel;
    int32_t m_iSoundStartFrame;
    Ref<CarRig> m_hRig;
    bool m_bIKOnCar;
    bool m_bSpinParts;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnSeekCompleted() override { ApplyModelBlocks(); }
    void OnLevelReset(bool deactivating) override;
    void OnPlayersReset() override { ResetSounds(); }
    void TickEarly(float dt, float levelTime) override { FadeInSounds(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { UpdateCar(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateDrift(dt, levelTime); }
    void OnObjectTrackApplied(Ref<ObjectTrack> track) override;
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t flag, float time) override;
    void OnZoneChanged(int32_t zoneId, bool inside) override;
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override;

    void Restart();
    void HideCar();
    void ResetSounds();
    void FadeInSounds(float dt, float levelTime);
    void UpdateCar(float dt, float levelTime);
    void UpdateDrift(float dt, float levelTime);
    void ApplyModelBlocks();

    ZERUZ_CLASS(CarDriveActor, LevelActor, "Game.dll", "Game", "CarDriveActor");
};
}  // namespace Game
