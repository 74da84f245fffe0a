// The binding cache's script half: script behaviours found by their script
// asset, their managed fields (float, bool, int, enum and object
// references) read from the behaviour's type tree with managed offsets, and
// object references written as managed wrappers.
//
// Thread rule: main thread only, as the cache.
#pragma once

// Installs the route into the binding cache and drops the cache's script
// lists whenever the scripting host drops its class caches.
void InstallAnimationScriptBindings();
