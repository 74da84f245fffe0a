/*
 * Looks up a volume texture by instance id and copies its level 0 pixels into the caller's array,
 * clearing the outputs first so that every failing exit leaves them empty.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesVolume.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"

// The pixel read below writes colours straight into the sample array through a cast, which needs
// equal element sizes.
static_assert(sizeof(ForceFieldVector4) == sizeof(ColorRGBAf), "a sample is one floating-point colour");

bool ReadForceFieldVolume(int32_t instanceID, dynamic_array<ForceFieldVector4>& samples, int32_t size[3])
{
    samples.clear();
    size[0] = size[1] = size[2] = 0;
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    if (object == nullptr || !object->Is<Texture3D>())
        return false;
    const Texture3D& volume = *static_cast<Texture3D*>(object);
    const int w = volume.GetDataWidth(), h = volume.GetDataHeight(), d = volume.GetDataDepth();
    if (w <= 0 || h <= 0 || d <= 0)
        return false;
    samples.resize_uninitialized(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(d));
    if (!volume.GetPixels(reinterpret_cast<ColorRGBAf*>(samples.data()), 0))
    {
        // Values the texture could not give would be undefined: no field.
        samples.clear();
        return false;
    }
    // Sizes are set only once the pixels have arrived, so nonzero sizes imply filled samples.
    size[0] = w, size[1] = h, size[2] = d;
    return true;
}
