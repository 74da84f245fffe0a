/*
 * Reduces lights, materials and ambient settings to 128-bit hashes and converts lights into the
 * records that carry them. Most hashes are chains: RunningHash feeds each result back as the seeds
 * of the next step, and HashOf and Continuing let a chain be stored and resumed in another
 * function. The order, width and grouping of the steps are therefore part of the result, and
 * altering one changes the keys. Lights pass through ComputeLightGuid into MakeLightRecord; a sky
 * passes from its material hash through the sun and intensity into the environment hash.
 */
#include "Runtime/GI/Enlighten/GIInputHashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace
{
// 1.2344 gives 1234.9 and so 1234, while 1.2346 gives 1235.1 and so 1235. Below zero the cut goes
// the other way: -1.2346 gives -1234.1 and so -1234.
int32_t Quantize(float x)
{
    // Computed in 32-bit floats, converted toward zero.
    const float scaled = x * 1000.0f + 0.5f;
    return int32_t(scaled);
}

Hash128 FreshHash(const void* bytes, size_t length)
{
    uint64_t a = 0, b = 0;
    SpookyHash128(bytes, length, &a, &b);
    Hash128 h;
    memcpy(h.bytes, &a, 8);
    memcpy(h.bytes + 8, &b, 8);
    return h;
}

// The incremental form: each step hashes its bytes with the running seeds.
struct RunningHash
{
    // The seeds are input and output of each step, so adding 8 bytes at once differs from adding 4
    // and then 4.
    uint64_t a = 0, b = 0;
    template<class T>
    void Add(const T& value)
    {
        // Hashes the raw bytes of the value, so T must have no padding, and a change of its width
        // changes the hash.
        SpookyHash128(&value, sizeof(T), &a, &b);
    }
    void AddBytes(const void* bytes, size_t length) { SpookyHash128(bytes, length, &a, &b); }
};

bool IsAreaLight(int32_t type) { return type == kGILightRectangle || type == kGILightDisc; }
// Used for the key and for the record, so both see the same range.
float RecordRange(const GILightInput& light) { return IsAreaLight(light.type) ? light.areaRange : light.range; }
}  // namespace

// Steps below the quantum vanish: 5.0001 and 5.0002 both become 5000 and hash alike.
Hash128 HashQuantizedMatrix(const float matrix[16])
{
    int32_t q[16];
    for (int i = 0; i < 16; ++i)
        q[i] = Quantize(matrix[i]);
    return FreshHash(q, sizeof(q));
}

Hash128 HashQuantizedVector3(const float vector[3])
{
    int32_t q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = Quantize(vector[i]);
    return FreshHash(q, sizeof(q));
}

// The instance ID is left out, so two lights with equal properties get the same key. Transform,
// emission and shadow properties form one chain and the bake settings a second, which is appended
// at the end.
GIKey ComputeLightGuid(const GILightInput& light)
{
    float matrix[16];
    memcpy(matrix, light.localToWorld, sizeof(matrix));
    // A directional light's position does not matter.
    if (light.type == kGILightDirectional)
    {
        // Elements 12 to 14 are the translation; clearing them lets a directional light move
        // without getting a new key.
        matrix[12] = matrix[13] = matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    RunningHash property;
    property.Add(light.type);
    const Hash128 m = HashQuantizedMatrix(matrix);
    property.AddBytes(m.bytes, 16);
    property.Add(RecordRange(light));
    property.Add(light.spotAngle);
    property.AddBytes(light.renderColour, 16);
    property.Add(light.bounceIntensity);
    property.Add(light.shadowType);
    property.Add(light.colorTemperature);
    const uint8_t flags[2] = { uint8_t(light.linearIntensity), uint8_t(light.useColorTemperature) };
    property.AddBytes(flags, 2);
    const uint8_t zeros[16] = {};
    // Three separate steps of 4, 4 and 8 bytes; a single step of 16 zeros would give a different
    // key.
    property.AddBytes(zeros, 4);
    property.AddBytes(zeros, 4);
    property.AddBytes(zeros, 8);

    RunningHash bake;
    // Area lights count as bake type 2 whatever their own setting says.
    const int32_t bakeType = IsAreaLight(light.type) ? 2 : light.bakeType;
    bake.Add(bakeType);
    bake.Add(light.mixedLightingMode);
    uint64_t bakeHash[2] = { bake.a, bake.b };
    uint64_t a = property.a, b = property.b;
    // The bake hash goes in as one 16-byte step on top of the property hash.
    SpookyHash128(bakeHash, sizeof(bakeHash), &a, &b);
    return GIKey { a, b };
}

GILightRecord MakeLightRecord(const GILightInput& light)
{
    GILightRecord r;
    r.key = ComputeLightGuid(light);
    r.instanceID = light.instanceID;
    r.type = light.type;
    r.position[0] = light.localToWorld[12];
    r.position[1] = light.localToWorld[13];
    r.position[2] = light.localToWorld[14];
    // A point light keeps the zero direction of a fresh record. For the others, elements 8 to 10
    // are the forward axis, normalised because the matrix may carry scale; a zero axis gives zeros
    // instead of a division by zero.
    if (light.type != kGILightPoint)
    {
        // The light shines along its forward axis.
        float z[3] = { light.localToWorld[8], light.localToWorld[9], light.localToWorld[10] };
        const float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
        for (int i = 0; i < 3; ++i)
            r.direction[i] = length > 0.0f ? z[i] / length : 0.0f;
    }
    // The rendering colour is used as it is, with only the bounce factor applied. In the other
    // case intensity, colour and bounce are multiplied first and the product is converted, with
    // alpha left unconverted.
    if (light.linearIntensity)
    {
        for (int c = 0; c < 4; ++c)
            r.colour[c] = light.renderColour[c] * light.bounceIntensity;
    }
    else
    {
        for (int c = 0; c < 3; ++c)
            r.colour[c] = GammaToLinearSpace(light.intensity * light.colour[c] * light.bounceIntensity);
        r.colour[3] = light.intensity * light.colour[3] * light.bounceIntensity;
    }
    r.range = RecordRange(light);
    if (light.type == kGILightSpot)
    {
        // The inner cone scales the tangent of the half angle, not the angle. 30 degrees is 0.5236
        // radians; tan(0.2618) = 0.268, times 0.71875 is 0.1926, which gives an inner angle of
        // 0.3805 radians, about 21.8 degrees. Other light types keep both angles at 0.
        const float radians = light.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
        r.spotAngle = radians;
        r.innerSpotAngle = 2.0f * std::atan(std::tan(radians * 0.5f) * 0.71875f);
    }
    return r;
}

namespace
{
Hash128 HashOf(const RunningHash& h)
{
    Hash128 out;
    memcpy(out.bytes, &h.a, 8);
    memcpy(out.bytes + 8, &h.b, 8);
    return out;
}

// The inverse of HashOf: the two must agree on which word comes first, or a resumed chain would
// differ from an unbroken one.
RunningHash Continuing(const Hash128& h)
{
    RunningHash r;
    memcpy(&r.a, h.bytes, 8);
    memcpy(&r.b, h.bytes + 8, 8);
    return r;
}

// Hashes the text instead of the index, so the result does not depend on the number a name was
// given.
void AddName(RunningHash& h, int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    const char* text = name.GetName();
    h.AddBytes(text, strlen(text));
}

void AddLinearised(RunningHash& h, const float colour[4])
{
    // Whatever the project's colour space.
    const float linear[4] = { GammaToLinearSpace(colour[0]), GammaToLinearSpace(colour[1]), GammaToLinearSpace(colour[2]), colour[3] };
    h.Add(linear);
}

// Ordered by the first word, then the second, both unsigned.
bool WordsLess(const Hash128& x, const Hash128& y)
{
    // Compares whole words; a byte comparison would order them differently on a little-endian
    // machine, and the sorted order goes into the material hash.
    uint64_t xa, xb, ya, yb;
    memcpy(&xa, x.bytes, 8), memcpy(&xb, x.bytes + 8, 8);
    memcpy(&ya, y.bytes, 8), memcpy(&yb, y.bytes + 8, 8);
    return xa != ya ? xa < ya : xb < yb;
}
}  // namespace

Hash128 AppendHashes(const Hash128& seed, const Hash128& a, const Hash128& b)
{
    RunningHash h = Continuing(seed);
    h.AddBytes(a.bytes, 16);
    h.AddBytes(b.bytes, 16);
    return HashOf(h);
}

Hash128 ComputeMaterialHash(const Material* material, const GIMaterialHashContext& context)
{
    if (material == nullptr)
        return Hash128();
    const ZeruzPropertySheet& saved = material->GetSavedProperties();
    std::vector<Hash128> entries;
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& [name, env] : saved.m_TexEnvs)
    {
        // Every property starts from zero seeds, which makes its entry independent of its
        // neighbours and lets the entries be sorted afterwards.
        RunningHash h;
        AddName(h, name);
        const float scale[2] = { env.m_Scale.x, env.m_Scale.y }, offset[2] = { env.m_Offset.x, env.m_Offset.y };
        h.Add(scale);
        h.Add(offset);
        int32_t sampling[4];
        // The settings are read only when the callback returned true; otherwise the entry ends
        // after scale and offset.
        if (context.textureSampling && context.textureSampling(env.m_Texture, sampling, context.user))
            for (int32_t setting : sampling)
                h.Add(setting);
        entries.push_back(HashOf(h));
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        RunningHash h;
        AddName(h, name);
        h.Add(value);
        entries.push_back(HashOf(h));
    }
    for (const auto& [name, value] : saved.m_Colors)
    {
        RunningHash h;
        AddName(h, name);
        const float rgba[4] = { value.r, value.g, value.b, value.a };
        h.Add(rgba);
        entries.push_back(HashOf(h));
    }
    std::sort(entries.begin(), entries.end(), WordsLess);
    static const uint8_t kNoEntries = 0;
    RunningHash h;
    // An empty vector may return a null pointer, so a real byte is passed with length 0.
    h.AddBytes(entries.empty() ? static_cast<const void*>(&kNoEntries) : entries.data(), entries.size() * sizeof(Hash128));
    h.Add(material->GetLightmapFlags());
    const core::string& keywords = material->GetShaderKeywords();
    // The keyword string goes in as stored, so the same keywords in another order give another
    // hash.
    h.AddBytes(keywords.c_str(), keywords.size());
    h.Add(context.activeColorSpace);
    h.Add(context.albedoBoost);
    return HashOf(h);
}

Hash128 ComputeSkyboxHash(const Material* skybox, const float sunDirection[3], const GIMaterialHashContext& context)
{
    // The 16 bytes of an empty hash sit between material and sun; dropping them would change every
    // skybox hash.
    return AppendHashes(ComputeMaterialHash(skybox, context), Hash128(), HashQuantizedVector3(sunDirection));
}

Hash128 ComputeSkyboxEnvironmentHash(const Hash128& skyboxHash, float ambientIntensity)
{
    RunningHash h = Continuing(skyboxHash);
    // The float goes in unquantised, so even a difference in its last bit gives a new hash.
    h.Add(ambientIntensity);
    return HashOf(h);
}

Hash128 ComputeEnvironmentHash(const GIAmbientSource& source, const Hash128* skyboxEnvironmentHash)
{
    RunningHash h;
    // Mode 0 without a skybox hash falls through to the sky colour, like a flat source.
    if (source.mode == 0 && skyboxEnvironmentHash != nullptr)
        h = Continuing(*skyboxEnvironmentHash);
    else if (source.mode == 1)
    {
        AddLinearised(h, source.sky);
        AddLinearised(h, source.equator);
        AddLinearised(h, source.ground);
    }
    else if (source.sky[0] != 0.0f || source.sky[1] != 0.0f || source.sky[2] != 0.0f)
        AddLinearised(h, source.sky);
    const int32_t mode = source.mode, constant = 0xc02d526;
    // Added in every case, so equal colours under different modes still hash apart. For a black
    // flat source, mode and constant are the whole input.
    h.Add(mode);
    h.Add(constant);
    return HashOf(h);
}
