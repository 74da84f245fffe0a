// The camera properties animation curves drive through accessors instead of
// raw memory: "field of view" and "m_FocalLength".
#pragma once

// Custom binding type 37 of the animation binding cache.
void RegisterCameraAnimationBindings();
void UnregisterCameraAnimationBindings();
