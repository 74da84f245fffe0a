// Keeps the active lightmap settings complete while scenes come and go:
// additive loads merge their lightmaps, realtime mapping and probes in and
// shift their renderers' lightmap indices; unloads cut them out again; a
// new active scene takes the merged state over.  Main thread, from the
// engine's scene events.
#pragma once
#include <cstdint>
#include <vector>

class BaseRenderer;
class LightmapSettings;

void RemapRendererLightmapIndices(const std::vector<BaseRenderer*>& renderers, uint64_t bakedRemap, uint64_t realtimeRemap);

// The steps of the scene events over explicit objects: the active
// settings, the loaded scene's settings (or none) and its renderers.
void MergeLoadedSceneLighting(int sceneHandle, int loadMode, LightmapSettings& active, LightmapSettings* loaded,
    const std::vector<BaseRenderer*>& loadedRenderers);
void CutUnloadedSceneLighting(int sceneHandle, LightmapSettings& active, const std::vector<BaseRenderer*>& remainingRenderers);

// Links the module in and starts it when the static initialisers already ran.
void InstallSceneLighting();

namespace SceneLighting
{
// Registers the scene handlers on the engine's callback registry.
void Initialize();
void Shutdown();
}
