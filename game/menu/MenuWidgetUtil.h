// What the front end's widgets share: wrapping their own object, giving
// their renderer a material copy of its own, and writing a node's transform
// record back to its Transform.
//
// Thread rule: main thread.
#pragma once
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace MenuWidget
{
// The component's own object wrapped as a node.
Ref<SceneNode> WrapOwn(ZeruzEngine::Component* self);
// The renderer's shared material replaced by a copy of itself, so later
// property writes reach this widget alone; null without renderer or
// material.
Ref<ZeruzEngine::Material> OwnMaterial(Ref<ZeruzEngine::Renderer> renderer);
// The node's record scaled from its recorded scale (x and y by k), z kept,
// and applied as local scale.
void ScaleFromRecorded(Ref<SceneNode> node, float k);
// The node's record moved from its recorded position by (x, y), z kept,
// and applied as local position.
void OffsetFromRecorded(Ref<SceneNode> node, float x, float y);
// The node's recorded position and record become (x, y) with z kept;
// applied.
void SetRecordedPosition(Ref<SceneNode> node, float x, float y);
}  // namespace MenuWidget
}  // namespace Game
