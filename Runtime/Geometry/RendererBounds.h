// Bounds of renderers for callers outside culling (collider sizing, particle
// bounds, scripts).
#pragma once
#include "Runtime/Geometry/AABB.h"

class GameObject;
class Renderer;

// The object's first renderer's local bounds in the object's own space
// (through the object's world-to-local and the renderer's world matrix).
// No renderer, or bounds of zero extent: the zero box and false.
bool CalculateRendererLocalBounds(GameObject& object, AABB& outBounds);
// The renderer's world bounds, its transform data brought up to date first;
// the zero box for none.
AABB GetRendererWorldBounds(Renderer* renderer);
