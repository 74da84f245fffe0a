/*
 * Fills a wave actor with the same WaterValues the shader test gives its material, so that drawn
 * and computed heights share one set of inputs. The constructor sets the actor's fields and roots
 * it, Height passes the stored phase and centre along with each point, and the destructor gives up
 * the root.
 */
#include "tests/game/actors/WaterSurfaceProbe.h"

#include <algorithm>

#include "game/actors/WaveRideActor.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "platform/managed/ManagedRuntime.h"

namespace watergles
{
namespace Z = ZeruzEngine;

namespace
{
Z::Vector3 WaterProbeVector(const float (&v)[3])
{
    return Z::Vector3(v[0], v[1], v[2]);
}
}  // namespace

const char* WaterPropertyName(int32_t entry)
{
    return Game::ShaderPropertyIds::kNames[entry];
}

WaterSurfaceProbe::WaterSurfaceProbe(const WaterValues& values, int32_t width, int32_t height, const std::vector<uint8_t>& relief)
    : m_Values(values)
{
    // The actor is made without a game object: its height query reads only
    // its own fields.
    Game::Ref<Game::WaveRideActor> ref = rt::New<Game::WaveRideActor>();
    Game::WaveRideActor* a = ref.Get();
    a->m_fAmplitudeA = values.ampA;
    a->m_fAmplitudeB = values.ampB;
    a->m_fWaveRadius = values.radius;
    a->m_fFrequencyAX = values.fax;
    a->m_fFrequencyAZ = values.faz;
    a->m_fFrequencyBX = values.fbx;
    a->m_fFrequencyBZ = values.fbz;
    a->m_vZoneCentre = WaterProbeVector(values.zoneCentre);
    a->m_vZoneForward = WaterProbeVector(values.zoneForward);
    a->m_vZoneRight = WaterProbeVector(values.zoneRight);
    // The y component scales the relief's height and is no extent: at 1.5 a byte of 255 rises 1.5.
    a->m_vZoneHalfSize = WaterProbeVector(values.halfSize);
    a->m_iGridWidth = width;
    a->m_iGridHeight = height;
    // Filled directly, with no texture read. The copy runs for relief's own length, so relief may
    // hold at most width * height bytes.
    a->m_hHeightGrid = rt::NewArray<uint8_t>(width * height);
    std::copy(relief.begin(), relief.end(), a->m_hHeightGrid->data());
    // Held by a handle: the collector does not see this object's memory.
    m_Handle = RuntimeGCHandleNew(ref.GetObject(), false);
    // This raw pointer does not keep the actor alive; it is usable only while m_Handle is held.
    m_Actor = a;
}

WaterSurfaceProbe::~WaterSurfaceProbe()
{
    RuntimeGCHandleFree(m_Handle);
}

float WaterSurfaceProbe::Height(float x, float y, float z) const
{
    return static_cast<Game::WaveRideActor*>(m_Actor)->GetSurfaceHeight(Z::Vector3(x, y, z), m_Values.phase, WaterProbeVector(m_Values.centre));
}
}  // namespace watergles
