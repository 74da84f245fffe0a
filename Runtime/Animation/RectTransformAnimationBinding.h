// Clip curves on rect transforms: the layout fields and the depth, written
// through the rect transform's own setters so the rect is laid out again at
// once and the driven properties are re-applied.
//
// Thread rule: main thread.
#pragma once

constexpr int kRectTransformCustomBindingType = 28;

// Creates the binding and registers it for UI::RectTransform with the
// animation module; nothing without the module.
void CreateRectTransformAnimationBinding();
// Unregisters and frees it.
void DestroyRectTransformAnimationBinding();
// Has the rect transform class create the binding when its class starts and
// free it when the class is cleaned up.
void InstallRectTransformAnimationBinding();
