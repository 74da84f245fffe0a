/*
 * Lets animation curves read and write two camera values through Camera's accessors.
 * GenerateBinding turns an attribute name into a hash, BindValue turns the hash back into a
 * pointer to the matching table entry, and the float getter and setter compare that pointer to
 * choose the value. The table is shared by all of them, and its hashes are filled by the binding's
 * constructor, before any of these methods can run.
 */
#include "Runtime/Camera/CameraAnimationBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
const int kCameraAnimationBindingType = 37;

struct CameraAnimatedProperty
{
    const char* name;
    uint32_t hash;
};
CameraAnimatedProperty g_CameraAnimatedProperties[2] = {{"field of view", 0}, {"m_FocalLength", 0}};

// In mode 2 the field of view follows from the sensor and focal length, so it is computed when
// read and left alone when written.
bool CameraIsPhysical(const Camera& camera)
{
    return camera.GetProjectionMatrixMode() == 2;
}

class CameraAnimationBinding : public IAnimationBinding
{
public:
    CameraAnimationBinding()
    {
        for (CameraAnimatedProperty& p : g_CameraAnimatedProperties)
            p.hash = Crc32End(Crc32Feed(Crc32Begin(), p.name, std::strlen(p.name)));
    }
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const Camera& camera = *static_cast<const Camera*>(bound.targetObject);
        if (bound.targetAddress == &g_CameraAnimatedProperties[1])
            return camera.GetFocalLength();
        // A sensor 24 high with focal length 50 gives 2 * atan(0.24), about 27 degrees; the last
        // factor converts from radians.
        if (CameraIsPhysical(camera))
            return 2.0f * std::atan(camera.GetSensorSize().y * 0.5f / camera.GetFocalLength()) * 57.29578f;
        return camera.GetFieldOfView();
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        Camera& camera = *static_cast<Camera*>(bound.targetObject);
        if (bound.targetAddress == &g_CameraAnimatedProperties[1])
            camera.SetFocalLength(value);
        else if (!CameraIsPhysical(camera))  // the sensor decides it
            camera.SetFieldOfView(value);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        if (pptrCurve)
            return false;
        for (const CameraAnimatedProperty& p : g_CameraAnimatedProperties)
            if (attribute == p.name)
            {
                binding.attribute = p.hash;
                return true;
            }
        return false;
    }
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        if (dynamic_cast<Camera*>(&target) == nullptr)
            return nullptr;
        for (CameraAnimatedProperty& p : g_CameraAnimatedProperties)
            if (binding.attribute == p.hash)
            {
                // The address is only a tag for the property. It points into the static table, not
                // into the camera, so the accessors still need targetObject.
                bound.targetAddress = &p;
                return GetAnimationValueKind(kBindFloat);
            }
        return nullptr;
    }
};

CameraAnimationBinding* g_CameraAnimationBinding = nullptr;
}  // namespace

void RegisterCameraAnimationBindings()
{
    if (g_CameraAnimationBinding != nullptr)
        return;
    g_CameraAnimationBinding = ZERUZ_NEW(CameraAnimationBinding, kMemAnimation);
    GetGenericAnimationBindingCache().RegisterCustomBinding(TypeOf<Camera>(), kCameraAnimationBindingType, g_CameraAnimationBinding);
}

void UnregisterCameraAnimationBindings()
{
    if (g_CameraAnimationBinding == nullptr)
        return;
    // Null is registered before the delete, so the cache is not left with a pointer to a freed
    // object.
    GetGenericAnimationBindingCache().RegisterCustomBinding(TypeOf<Camera>(), kCameraAnimationBindingType, nullptr);
    ZERUZ_DELETE(g_CameraAnimationBinding, kMemAnimation);
    g_CameraAnimationBinding = nullptr;
}
