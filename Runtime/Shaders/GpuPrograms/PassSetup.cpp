/*
 * Turns stored render state into values that are literals or property references, builds device
 * states from them and applies a pass to the device. ConvertPassRenderState fills the values, and
 * CollectReferencedProperties then lists the properties they read and decides whether the pass is
 * dynamic. PrepareStateKey caches built states under a key, which ComputeStateKey can derive from
 * property values. Apply selects the programs, hands them over with their parameter values, and
 * sets the cached states, or freshly built ones for a dynamic pass. The last stencil description
 * is shared between passes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
const uint32_t kStateHashSeed = 0x8F37154Bu;

// Clamping comes before the cast because converting a float outside int's range is undefined. With
// the range 0 to 10, 2.9 gives 2, -3 gives 0 and 12 gives 10.
int TruncClamp(float value, int lo, int hi)
{
    // Truncation toward zero, then the enumeration's range; NaN reads as 0.
    if (!(value == value))
        return std::max(lo, std::min(hi, 0));
    const float clamped = std::max(static_cast<float>(lo), std::min(static_cast<float>(hi), value));
    return static_cast<int>(std::trunc(clamped));
}

int TruncInt(float value)
{
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31; the next float up no longer fits an int. The
    // lower bound mirrors it, so a value of 1e12 gives 2147483520.
    const float clamped = std::max(-2147483520.0f, std::min(2147483520.0f, value));
    return static_cast<int>(std::trunc(clamped));
}

StateValue FromStored(const SerializedShaderFloatValue& stored)
{
    StateValue v;
    // An index of -1 marks a literal; other indices name the property to read.
    v.property = stored.name.index;
    // A property's value is read at apply time; only a literal is kept.
    v.val = v.property == -1 ? stored.val : 0.0f;
    return v;
}

void FromStoredStencil(const SerializedStencilOp& stored, StencilOpValues& out)
{
    out.comp = FromStored(stored.comp);
    out.pass = FromStored(stored.pass);
    out.fail = FromStored(stored.fail);
    out.zFail = FromStored(stored.zFail);
}

// A value bound to a property does not count as a literal, even if it would resolve to the same
// number.
bool IsLiteral(const StateValue& v, float literal)
{
    return v.property == -1 && v.val == literal;
}

// The description of the stencil state pass set-up last applied: recording
// a reference alone re-finds that state (equal descriptions give the same
// handle), so the stencil state stays as it is.
GfxStencilState s_LastStencilDescription;
// Whether the device takes packed values (the threadable devices); the
// answer of the last device class is kept, as every pass asks.
bool IsThreadableShaderDevice(GfxDevice& device)
{
    thread_local const std::type_info* s_LastType = nullptr;
    thread_local bool s_LastThreadable = false;
    // typeid on the reference gives the device's actual class, so a change of device class is
    // noticed. Should one class have two type_info addresses, the cast is merely repeated.
    const std::type_info& type = typeid(device);
    if (&type != s_LastType)
    {
        s_LastType = &type;
        s_LastThreadable = dynamic_cast<GfxThreadableDevice*>(&device) != nullptr;
    }
    return s_LastThreadable;
}
}  // namespace

// One property among the four is enough to make the operation count as set, whatever that property
// resolves to later.
bool StencilOpValues::IsUnset() const
{
    return IsLiteral(comp, 8.0f) && IsLiteral(pass, 0.0f) && IsLiteral(fail, 0.0f) && IsLiteral(zFail, 0.0f);
}

float ResolveStateValue(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    if (value.property == -1)
        return value.val;
    FastPropertyName name;
    name.index = value.property;
    const PropertyValueRef ref = LookupFloatProperty(material, global, name);
    // A name without a usable value resolves to 0, so callers need no error path.
    if (ref.value == nullptr || ref.source >= kPropertySourceNoName)
        return 0.0f;
    float result = 0.0f;
    // Copying the bytes avoids assuming the alignment or type of the sheet's storage.
    std::memcpy(&result, ref.value, sizeof(float));
    return result;
}

void ConvertPassRenderState(const SerializedShaderState& stored, PassRenderState& state, std::vector<int32_t>* usedNames,
    bool isShadowCaster)
{
    state.zWrite = FromStored(stored.zWrite);
    state.zTest = FromStored(stored.zTest);
    state.culling = FromStored(stored.culling);
    state.offsetUnits = FromStored(stored.offsetUnits);
    state.offsetFactor = FromStored(stored.offsetFactor);
    state.zClip = FromStored(stored.zClip);
    for (int i = 0; i < 8; ++i)
    {
        const SerializedShaderRTBlendState& b = stored.rtBlend[i];
        StateValue* out = state.blend[i];
        out[kBlendSrc] = FromStored(b.srcBlend);
        out[kBlendDst] = FromStored(b.destBlend);
        out[kBlendSrcAlpha] = FromStored(b.srcBlendAlpha);
        out[kBlendDstAlpha] = FromStored(b.destBlendAlpha);
        out[kBlendOp] = FromStored(b.blendOp);
        out[kBlendOpAlpha] = FromStored(b.blendOpAlpha);
        out[kBlendWriteMask] = FromStored(b.colMask);
    }
    state.separateBlend = stored.rtSeparateBlend;
    state.alphaToMask = FromStored(stored.alphaToMask);
    state.stencilReadMask = FromStored(stored.stencilReadMask);
    state.stencilWriteMask = FromStored(stored.stencilWriteMask);
    state.stencilRef = FromStored(stored.stencilRef);
    FromStoredStencil(stored.stencilOp, state.stencilOp);
    FromStoredStencil(stored.stencilOpFront, state.stencilOpFront);
    FromStoredStencil(stored.stencilOpBack, state.stencilOpBack);

    // The stencil reference is noted here because it is no part of a device state object:
    // CollectReferencedProperties leaves it out, and Apply resolves it anew and passes it beside
    // the stencil state.
    FastPropertyName refName;
    refName.index = state.stencilRef.property;
    if (usedNames != nullptr && refName.IsValid() && !refName.IsBuiltin())
    {
        // usedNames must arrive sorted; the insertion keeps it sorted and free of duplicates.
        // Adding 5 to {3, 9} gives {3, 5, 9}, and adding it again changes nothing.
        auto at = std::lower_bound(usedNames->begin(), usedNames->end(), refName.index);
        if (at == usedNames->end() || *at != refName.index)
            usedNames->insert(at, refName.index);
    }
    // Shadow casters get their bias from the shadow settings instead.
    if (isShadowCaster && IsLiteral(state.offsetUnits, 1.0f) && IsLiteral(state.offsetFactor, 1.0f))
    {
        state.offsetUnits.val = 0.0f;
        state.offsetFactor.val = 0.0f;
    }
}

uint32_t ComputeStateKey(const std::vector<int32_t>& referenced, const ShaderPropertySheet* material,
    const ShaderPropertySheet* global)
{
    // Key 0 is also the one Apply uses when it has to fill an empty cache.
    if (referenced.empty())
        return 0;
    std::vector<float> values(referenced.size());
    for (size_t i = 0; i < referenced.size(); ++i)
    {
        // Values are hashed in list order, so keys are comparable only between lists in the same
        // order. A property found nowhere enters the hash as 0.
        StateValue v;
        v.property = referenced[i];
        values[i] = ResolveStateValue(v, material, global);
    }
    // The hash covers bytes, not numbers: 0.0 and -0.0 compare equal but give different keys.
    return XXH32(values.data(), values.size() * sizeof(float), kStateHashSeed);
}

PassStateCacheEntry PassRenderState::BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* material,
    const ShaderPropertySheet* global) const
{
    auto value = [&](const StateValue& v) { return ResolveStateValue(v, material, global); };

    GfxBlendState blendDesc;
    blendDesc.separateMRTBlend = separateBlend ? 1 : 0;
    // With shared blending only target 0 is filled; the other seven keep the description's
    // defaults.
    const int targets = separateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        GfxBlendTargetState& rt = blendDesc.rt[i];
        // Property values can be any float, so each is brought into range before it is narrowed to
        // a byte: 12.7 becomes 10 here.
        rt.srcBlend = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendSrc]), 0, 10));
        rt.dstBlend = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendDst]), 0, 10));
        rt.srcBlendAlpha = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendSrcAlpha]), 0, 10));
        rt.dstBlendAlpha = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendDstAlpha]), 0, 10));
        rt.blendOp = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendOp]), 0, 35));
        rt.blendOpAlpha = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendOpAlpha]), 0, 35));
        rt.writeMask = static_cast<uint8_t>(TruncClamp(value(blend[i][kBlendWriteMask]), 0, 15));
    }
    blendDesc.alphaToMask = value(alphaToMask) != 0.0f ? 1 : 0;

    GfxDepthState depthDesc;
    depthDesc.depthWrite = value(zWrite) != 0.0f;
    depthDesc.depthFunc = static_cast<int8_t>(TruncClamp(value(zTest), 0, 8));

    GfxRasterState rasterDesc;
    rasterDesc.cullMode = TruncClamp(value(culling), 0, 2);
    // The units become a whole number, while the slope factor below keeps its fraction.
    rasterDesc.depthBias = TruncInt(value(offsetUnits));
    rasterDesc.slopeScaledDepthBias = value(offsetFactor);
    rasterDesc.depthClip = static_cast<uint8_t>(TruncClamp(value(zClip), 0, 1));

    GfxStencilState stencilDesc;
    // The cast keeps the low 8 bits of the mask: 255 stays 255, while 256 becomes 0.
    stencilDesc.readMask = static_cast<uint8_t>(TruncInt(value(stencilReadMask)));
    stencilDesc.writeMask = static_cast<uint8_t>(TruncInt(value(stencilWriteMask)));
    // Each face starts with its own operations. A general operation that is set replaces both for
    // cull mode 0, the back for mode 1 and the front for mode 2, so the raster description must be
    // filled before this point.
    const StencilOpValues* front = &stencilOpFront;
    const StencilOpValues* back = &stencilOpBack;
    if (!stencilOp.IsUnset())
    {
        if (rasterDesc.cullMode == 0)
            front = back = &stencilOp;
        else if (rasterDesc.cullMode == 1)
            back = &stencilOp;
        else
            front = &stencilOp;
    }
    // An unset face keeps the description's default operations. One set face is enough to enable
    // the stencil test for the whole state.
    if (!front->IsUnset())
    {
        stencilDesc.frontCompare = static_cast<uint8_t>(TruncClamp(value(front->comp), 0, 8));
        stencilDesc.frontPass = static_cast<uint8_t>(TruncClamp(value(front->pass), 0, 7));
        stencilDesc.frontFail = static_cast<uint8_t>(TruncClamp(value(front->fail), 0, 7));
        stencilDesc.frontDepthFail = static_cast<uint8_t>(TruncClamp(value(front->zFail), 0, 7));
        stencilDesc.enabled = true;
    }
    if (!back->IsUnset())
    {
        stencilDesc.backCompare = static_cast<uint8_t>(TruncClamp(value(back->comp), 0, 8));
        stencilDesc.backPass = static_cast<uint8_t>(TruncClamp(value(back->pass), 0, 7));
        stencilDesc.backFail = static_cast<uint8_t>(TruncClamp(value(back->fail), 0, 7));
        stencilDesc.backDepthFail = static_cast<uint8_t>(TruncClamp(value(back->zFail), 0, 7));
        stencilDesc.enabled = true;
    }

    // The key stays 0 here; PrepareStateKey fills it in, and the dynamic path in Apply does not
    // need it.
    PassStateCacheEntry entry;
    entry.blend = device.CreateBlendState(blendDesc);
    entry.depth = device.CreateDepthState(depthDesc);
    entry.raster = device.CreateRasterState(rasterDesc);
    entry.stencil = device.CreateStencilState(stencilDesc);
    return entry;
}

bool PassRenderState::PrepareStateKey(uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // The first entry made for a key stays: calling again with other sheets does not rebuild it.
    for (const PassStateCacheEntry& e : stateCache)
        if (e.key == key)
            return false;
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return false;
    PassStateCacheEntry entry = BuildDeviceStates(*device, material, global);
    entry.key = key;
    // Growing the vector may move its entries, so pointers from an earlier FindStateEntry must not
    // be used after this.
    stateCache.push_back(entry);
    return true;
}

const PassStateCacheEntry* PassRenderState::FindStateEntry(uint32_t key) const
{
    for (const PassStateCacheEntry& e : stateCache)
        if (e.key == key)
            return &e;
    // For an unknown key the first entry stands in, so null means that the cache is empty.
    return stateCache.empty() ? nullptr : &stateCache[0];
}

void PassRenderState::CollectReferencedProperties(const ShaderPropertySheet* shaderDefaults, std::vector<int32_t>& shaderWide)
{
    referencedProperties.clear();
    dynamic = false;
    // Notes each property once, in the order visited. Literals and built-in names are passed over
    // and do not make the pass dynamic.
    auto visit = [&](const StateValue& v) {
        FastPropertyName name;
        name.index = v.property;
        if (!name.IsValid() || name.IsBuiltin())
            return;
        if (std::find(referencedProperties.begin(), referencedProperties.end(), v.property) != referencedProperties.end())
            return;
        referencedProperties.push_back(v.property);
        // A property without a float default in the shader makes the pass dynamic, so Apply builds
        // the states anew each time instead of looking up a key.
        if (shaderDefaults == nullptr || shaderDefaults->FindFloatValue(name) < 0)
            dynamic = true;
    };
    // The same target count as in BuildDeviceStates, so properties of targets that are not built
    // are not listed.
    const int targets = separateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
        for (int k = 0; k < kBlendValueCount; ++k)
            visit(blend[i][k]);
    visit(alphaToMask);
    const StateValue* rest[] = {&zWrite, &zTest, &culling, &offsetUnits, &offsetFactor, &zClip, &stencilReadMask,
        &stencilWriteMask};
    for (const StateValue* v : rest)
        visit(*v);
    for (const StencilOpValues* op : {&stencilOp, &stencilOpFront, &stencilOpBack})
    {
        visit(op->comp);
        visit(op->pass);
        visit(op->fail);
        visit(op->zFail);
    }
    // The shader-wide list is not cleared, so calls for several passes add up in it.
    for (int32_t id : referencedProperties)
        if (std::find(shaderWide.begin(), shaderWide.end(), id) == shaderWide.end())
            shaderWide.push_back(id);
}

int PassRenderState::Apply(uint32_t stateKey, const ShaderPropertySheet* material, const PassApplyContext& context,
    const Shader* shader, ParsedSubProgram* output[kPassProgramSlots], const RenderStateOverride* override)
{
    GfxDevice* devicePtr = PeekGfxDevice();
    if (devicePtr == nullptr)
        return -1;
    GfxDevice& device = *devicePtr;

    ParsedSubProgram* chosen[kPassProgramSlots] = {};
    // A failed selection still goes on when the error shader supplied a vertex or fragment
    // variant. Returning here leaves output unwritten and the device's programs and states as they
    // were.
    if (SelectPassPrograms(*this, shader, context, chosen) == kSelectFailed && chosen[1] == nullptr && chosen[2] == nullptr)
        return -1;
    if (output != nullptr)
        std::copy(chosen, chosen + kPassProgramSlots, output);

    GpuProgram* programs[kPassProgramSlots] = {};
    for (int i = 0; i < kPassProgramSlots; ++i)
        if (chosen[i] != nullptr)
        {
            chosen[i]->EnsureGpuProgram();
            programs[i] = chosen[i]->GetGpuProgram();
        }
    if (IsThreadableShaderDevice(device))
    {
        // The values each stage reads, stage after stage, material sheet
        // first and the global one second, in a buffer kept between passes.
        thread_local dynamic_array<uint8_t> packed;
        packed.clear();
        GfxShaderStageParameters parameters;
        size_t offsets[kPassProgramSlots] = {};
        for (int i = 0; i < kPassProgramSlots; ++i)
        {
            if (chosen[i] == nullptr)
                continue;
            // Each block starts where the previous stage ended. If the vertex stage packs 48 bytes
            // and the fragment stage 16, the offsets are 0 and 48 and the sizes 48 and 16.
            offsets[i] = packed.size();
            chosen[i]->parameters.PackValues(material, context.globalProperties, packed, 0, nullptr, nullptr);
            parameters.owners[i] = &chosen[i]->parameters;
            parameters.sizes[i] = static_cast<uint32_t>(packed.size() - offsets[i]);
        }
        // The buffer may move while it grows: the blocks are pointed at last.
        for (int i = 0; i < kPassProgramSlots; ++i)
            if (chosen[i] != nullptr)
                parameters.blocks[i] = packed.data() + offsets[i];
        // The cast relies on the class check that guards this branch.
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, &parameters);
    }
    else
        device.SetShadersMainThread(programs, material, context.globalProperties);
    device.ClearTransformChangeFlags();

    // -1 also stands for a pass without a vertex variant, so it does not by itself mean that
    // nothing was applied.
    const int result = chosen[1] != nullptr ? chosen[1]->channelMask : -1;

    PassStateCacheEntry fresh;
    const PassStateCacheEntry* entry = nullptr;
    if (dynamic)
    {
        fresh = BuildDeviceStates(device, material, context.globalProperties);
        entry = &fresh;
    }
    else
    {
        entry = FindStateEntry(stateKey);
        if (entry == nullptr)
        {
            // Reached only with an empty cache. The entry is made under key 0 without the
            // material's values, and the second lookup returns it as the first entry even when
            // stateKey is not 0.
            PrepareStateKey(0, nullptr, context.globalProperties);
            entry = FindStateEntry(stateKey);
        }
    }
    // Overrides change this copy, so the cached entry stays as built for later passes.
    PassStateCacheEntry states = *entry;
    int reference = TruncInt(ResolveStateValue(stencilRef, material, context.globalProperties));
    if (override != nullptr)
    {
        // The flag alone decides: a flagged state replaces the pass's own even when the override's
        // pointer is null.
        if (override->flags & RenderStateOverride::kBlend)
            states.blend = override->blend;
        if (override->flags & RenderStateOverride::kRaster)
            states.raster = override->raster;
        if (override->flags & RenderStateOverride::kDepth)
            states.depth = override->depth;
        if (override->flags & RenderStateOverride::kStencil)
        {
            states.stencil = override->stencil;
            // The reference goes with the overriding stencil state, in place of the one resolved
            // from the pass.
            reference = override->stencilRef;
        }
    }
    device.SetBlendState(states.blend);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    if (context.applyStencil)
    {
        device.SetStencilState(states.stencil, reference);
        // The description is copied by value, so a later pass that leaves the stencil alone can
        // find the state again without keeping this handle.
        if (states.stencil != nullptr)
            s_LastStencilDescription = states.stencil->sourceState;
    }
    else
        device.SetStencilState(device.CreateStencilState(s_LastStencilDescription), reference);
    return result;
}
