// The lights module's pool of light records: placed on the flagged
// particles every update and offered to each camera's light culling.  The
// module holds one reference to every record of its lists; visible-light
// lists hold further ones and drop them on other threads, so a record is
// reused only once the module alone holds it.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kLightRangeStream = 0xAAA0982Au;
constexpr uint32_t kLightIntensityStream = 0x5B5B290Au;

void MoveAll(std::vector<SharedLightData*>& from, std::vector<SharedLightData*>& to)
{
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
}

// A particle light reaches as far as its range (an area light's from its
// intensity and size).
float LightReach(const SharedLightData& d)
{
    return d.m_Type == kLightRectangle || d.m_Type == kLightDisc ? d.m_AreaRange : d.m_Range;
}
} // namespace

void ReleaseParticleLightRecord(SharedLightData* record)
{
    record->Release();
}

void LightsModule::Prepare()
{
    pool.ReleaseTemplate();
    Light* template_ = dynamic_cast<Light*>(Object::IDToPointer(light.m_InstanceID));
    // No template: no lights this update; the pool waits for its return.
    if (template_ == nullptr || template_->GetSharedLightData() == nullptr)
        return;
    template_->EnsureUpToDate();
    pool.templateData = template_->GetSharedLightData();
    pool.templateData->AddRef();
    if (pool.templateID != template_->GetInstanceID())
    {
        // Records copied from another template are never reused.
        SharedLightData* kept = pool.templateData;
        pool.templateData = nullptr;
        pool.ReleaseAll();
        pool.templateData = kept;
        pool.templateID = template_->GetInstanceID();
    }
}

void LightsModule::RecycleLights()
{
    MoveAll(pool.activeLights, pool.pendingLights);
    // A count of 1 cannot rise again meanwhile: only culling adds references,
    // and it never overlaps the update.
    auto heldElsewhere = [](SharedLightData* d) { return d->GetRefCount() != 1; };
    const auto firstFree = std::stable_partition(pool.pendingLights.begin(), pool.pendingLights.end(), heldElsewhere);
    pool.freeLights.insert(pool.freeLights.end(), firstFree, pool.pendingLights.end());
    pool.pendingLights.erase(firstFree, pool.pendingLights.end());
}

void LightsModule::Update(const ParticleSystemParticles& ps, const ParticleLightPlacement& in, size_t first, size_t end)
{
    RecycleLights();
    const SharedLightData* t = pool.templateData;
    if (t == nullptr || !ps.usesLightFlags)
        return;
    end = std::min({end, ps.GetParticleCount(), ps.hasLight.BitCount()});
    Matrix4x4f m;
    m.SetIdentity();
    if (in.space != nullptr)
        m = *in.space;
    // A NaN or vanishing scale gives 1e-5, never 0.
    float f = std::pow(std::fabs(in.emitterScale.x * in.emitterScale.y * in.emitterScale.z), 0.33333334f);
    if (!(1e-5f < f))
        f = 1e-5f;
    const ParticleFloatStream* sizes = ps.usesSize ? ps.size : ps.startSize;
    const bool pointLights = t->m_Type == kLightPoint;
    // The module velocity is kept only while a module writes it.
    bool animated = true;
    for (int a = 0; a < 3; ++a)
        animated = animated && ps.animatedVelocity[a].size() >= end;
    const float baseRange = t->m_Type == kLightRectangle || t->m_Type == kLightDisc ? t->m_AreaRange : t->m_Range;
    for (size_t i = first; i < end; ++i)
    {
        if (!ps.hasLight.Test(i))
            continue;
        SharedLightData* d = nullptr;
        if (!pool.freeLights.empty())
        {
            d = pool.freeLights.front();
            pool.freeLights.erase(pool.freeLights.begin());
        }
        else
        {
            d = ZERUZ_NEW(SharedLightData, kMemParticles, *t);
            d->m_Label = kMemParticles;
            d->m_OwnerInstanceID = Object::AllocateFreeInstanceID();
        }
        pool.activeLights.push_back(d);

        const float x = ps.position[0][i], y = ps.position[1][i], z = ps.position[2][i];
        const Vector3f p((m.Get(0, 0) * x + m.Get(0, 1) * y) + m.Get(0, 2) * z + m.Get(0, 3),
                         (m.Get(1, 0) * x + m.Get(1, 1) * y) + m.Get(1, 2) * z + m.Get(1, 3),
                         (m.Get(2, 0) * x + m.Get(2, 1) * y) + m.Get(2, 2) * z + m.Get(2, 3));
        if (pointLights)
            d->m_LocalToWorld.SetTranslate(p);
        else
        {
            Vector3f v(ps.velocity[0][i], ps.velocity[1][i], ps.velocity[2][i]);
            if (animated)
                v += Vector3f(ps.animatedVelocity[0][i], ps.animatedVelocity[1][i], ps.animatedVelocity[2][i]);
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            const Vector3f dir = length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(1, 0, 0);
            const Vector3f look = m.MultiplyVector3(dir);
            Quaternionf q;
            // Looking straight along the up vector: another up.
            if (!LookRotationToQuaternion(look, Vector3f(0, 1, 0), &q))
                LookRotationToQuaternion(look, Vector3f(1, 0, 0), &q);
            d->m_LocalToWorld.SetTR(p, q);
        }
        Matrix4x4f::Invert3DAffine(d->m_LocalToWorld, d->m_WorldToLocal);

        const float inverseLifetime = ps.invStartLifetime[i];
        const float age = std::isfinite(inverseLifetime) && inverseLifetime > 0.0f ? ps.agePercent[i] * 0.01f : 0.0f;
        const float normalizedAge = std::min(std::max(age, 0.0f), 1.0f);
        const float a = ParticleCurveValue(rangeCurve, normalizedAge, ParticleRandom01(ps.randomSeed[i], kLightRangeStream));
        const float b = ParticleCurveValue(intensityCurve, normalizedAge, ParticleRandom01(ps.randomSeed[i], kLightIntensityStream));
        if (color || intensity)
        {
            const ColorRGBA32 c = in.colors != nullptr ? in.colors[i] : ps.color[i];
            d->m_Color = color ? ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f) : t->m_Color;
            d->m_Intensity = intensity ? b * t->m_Intensity * c.a / 255.0f : b * t->m_Intensity;
        }
        else
        {
            d->m_Color = t->m_Color;
            d->m_Intensity = b * t->m_Intensity;
        }
        if (range)
        {
            float s = sizes[0][i];
            if (ps.uses3DSize)
                s = in.meshSizes ? std::pow(sizes[0][i] * sizes[1][i] * sizes[2][i], 0.33333334f) : std::sqrt(sizes[0][i] * sizes[1][i]);
            d->m_Range = (f * a) * (s * baseRange);
        }
        else
            d->m_Range = (f * a) * baseRange;
        d->m_Type = t->m_Type;
        d->m_CullingMask = t->m_CullingMask;
        d->m_SpotAngle = t->m_SpotAngle;
        d->m_Shadows = t->m_Shadows;
        d->m_Cookie = t->m_Cookie;
        d->m_CookieSnapshot = t->m_CookieSnapshot;
        d->m_HasCookie = t->m_HasCookie;
        d->m_DrawHalo = t->m_DrawHalo;
        d->m_ColorTemperature = t->m_ColorTemperature;
        d->m_UseColorTemperature = t->m_UseColorTemperature;
        d->m_BounceIntensity = t->m_BounceIntensity;
    }
}

void LightsModule::AddVisibleLights(const LightCullingView& view, VisibleLights& out, uint64_t* added, int type)
{
    const SharedLightData* t = pool.templateData;
    if (t == nullptr || t->m_Type != type)
        return;
    // Tested once, on the template, for all of the module's lights.
    if (!IsLightActiveForCamera(*t, view.cullingMask))
        return;
    int32_t examined = 0;
    for (SharedLightData* d : pool.activeLights)
    {
        // Exactly the first maxLights records count, whatever becomes of them.
        if (examined == maxLights)
            break;
        ++examined;
        if (LightReach(*d) < 1e-6f || d->m_Intensity < 1e-6f)
            continue;
        d->Precalc();
        if (CullExtraLight(view, *d, out) && added != nullptr)
            ++*added;
    }
}
