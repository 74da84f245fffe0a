// What the level runner's camera path works out each frame for the game
// camera: the blended pose and offsets of the segment's two keys, their
// scalars, styles and progress, and the anchor.  Made once with the runner
// and refilled in place.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct CameraPathState : System::Object
{
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 right;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 sideOffset;
    ZeruzEngine::Vector3 upOffset;
    float value0;
    float value1;
    float value2;
    float lateral;
    float rawLateral;
    float extra;
    int32_t mode;
    uint8_t option;
    int32_t fromStyle;
    int32_t toStyle;
    float rawProgress;
    int32_t playerSlot;
    float anchorWeight;
    ZeruzEngine::Vector3 anchorPosition;
    ZeruzEngine::Quaternion anchorRotation;
    // Set by a level's ride code inside timed sections, which then writes
    // its own lateral values: the camera keeps its normal placement there
    // instead of turning with the section.
    bool ignoreTimedSection;

    void Ctor();
    ZERUZ_CLASS(CameraPathState, System::Object, "Game.dll", "Game", "CameraPathState");
};
}  // namespace Game
