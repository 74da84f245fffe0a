/*
 * Records texture and sampler bindings per shader stage and replays them on a command encoder when
 * asked. A bind looks up the id's entry, swaps the slot's object if it differs and widens two slot
 * ranges, one for changes and one for everything set since the last clear. ApplyBindings then
 * sends one of those ranges, so binding alone never touches an encoder. Slots hold their own
 * references to textures and samplers, while the sampler cache holds a separate one for each state
 * it made. SetDevice has to come first, since neither new samplers nor the default texture can be
 * made without a device.
 */
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"

#include <cstdio>
#include <cstring>

#include "platform/metal/Metal.h"

TextureBindingsMetal::~TextureBindingsMetal()
{
    ClearStages(0, kStageCount - 1);
    ClearPendingRefreshes(m_Pending);
    MTLRelease(m_DefaultEntry.texture);
    m_DefaultEntry.texture = nullptr;
    // These are the references from creation; the ones held by stage slots went with ClearStages
    // above.
    for (auto& entry : m_Samplers)
        MTLRelease(entry.second);
    m_Samplers.clear();
    // Only borrowed from the cache, so it is cleared without a release.
    m_LastSampler = nullptr;
}

// Both ends are inclusive and clipped to the valid stages. Encoders are not told: what they
// already have bound stays bound.
void TextureBindingsMetal::ClearStages(int first, int last)
{
    for (int s = first < 0 ? 0 : first; s <= last && s < kStageCount; ++s)
    {
        Stage& stage = m_Stages[s];
        for (MTLTexture*& t : stage.textures)
        {
            MTLRelease(t);
            t = nullptr;
        }
        for (MTLSamplerState*& sampler : stage.samplers)
        {
            MTLRelease(sampler);
            sampler = nullptr;
        }
        // With the ranges empty, even a full apply sends nothing until something is bound again.
        // The stored sampler keys stay, which is why BindOne also tests for a null sampler.
        stage.accumulatedTextures = stage.changedTextures = stage.accumulatedSamplers = stage.changedSamplers = Range();
    }
}

const TextureEntryMetal& TextureBindingsMetal::DefaultEntry()
{
    // Made on the first bind that needs it. If the texture could not be created, the next such
    // bind tries again.
    if (m_DefaultEntry.texture == nullptr && m_Device != nullptr)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->textureType = MTLTextureType2D;
        d->pixelFormat = MTLPixelFormatRGBA8Unorm;
        d->width = d->height = 4;
        m_DefaultEntry.texture = m_Device->newTextureWithDescriptor(d.get());
        if (m_DefaultEntry.texture != nullptr)
        {
            // 4 x 4 pixels of 4 bytes make 64 bytes, in rows of 16.
            const uint8_t zero[64] = {};
            m_DefaultEntry.texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, zero, 16);
        }
        // Point filtered, clamped on every axis.
        const uint8_t key[6] = {0, 1, 1, 1, 0, 0};
        std::memcpy(m_DefaultEntry.samplerKey, key, sizeof key);
    }
    return m_DefaultEntry;
}

inline int TextureBindingsMetal::BindOne(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id)
{
    const TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
    {
        // Id 0 returns before any slot is touched, so the earlier binding stays in place.
        if (id.m_ID == 0)
            return 0;
        entry = &DefaultEntry();
    }
    if (stage < 0 || stage >= kStageCount)
        return 1;
    Stage& s = m_Stages[stage];
    if (textureSlot >= 0 && textureSlot < kTextureSlots && entry->texture != nullptr)
    {
        MTLTexture* texture = entry->texture;
        MTLRef<MTLTexture> view;
        // A single mip level is bound only for shader-writable textures on devices with view
        // support; otherwise the whole texture is bound.
        if (mipLevel >= 0 && (texture->usage() & MTLTextureUsageShaderWrite) != 0 && m_TextureViews)
        {
            NSUInteger slices = 1;
            if (texture->textureType() == MTLTextureType2DArray || texture->textureType() == MTLTextureTypeCubeArray)
                slices = texture->arrayLength();
            else if (texture->textureType() == MTLTextureTypeCube)
                slices = 6;
            view = MTLRef<MTLTexture>::Adopt(texture->newTextureViewWithPixelFormat(
                texture->pixelFormat(), texture->textureType(), NSMakeRange(static_cast<NSUInteger>(mipLevel), 1), NSMakeRange(0, slices)));
            // The slot takes its own reference below, so the view outlives this scope. Each bind
            // makes a new view, which therefore always counts as a change.
            if (view)
                texture = view.get();
        }
        if (s.textures[textureSlot] != texture)
        {
            MTLTexture* old = s.textures[textureSlot];
            s.textures[textureSlot] = MTLRetain(texture);
            MTLRelease(old);
            s.accumulatedTextures.Mark(textureSlot);
            s.changedTextures.Mark(textureSlot);
        }
    }
    if (samplerSlot >= 0 && samplerSlot < kSamplerSlots)
    {
        // The null test matters for slots never bound or just cleared, whose stored key may happen
        // to match.
        if (std::memcmp(s.samplerKeys[samplerSlot], entry->samplerKey, 6) != 0 || s.samplers[samplerSlot] == nullptr)
        {
            std::memcpy(s.samplerKeys[samplerSlot], entry->samplerKey, 6);
            MTLSamplerState* sampler = GetSamplerState(entry->samplerKey);
            MTLSamplerState* old = s.samplers[samplerSlot];
            s.samplers[samplerSlot] = MTLRetain(sampler);
            MTLRelease(old);
            s.accumulatedSamplers.Mark(samplerSlot);
            s.changedSamplers.Mark(samplerSlot);
        }
    }
    return 1;
}

int TextureBindingsMetal::BindTexture(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id)
{
    return BindOne(stage, textureSlot, samplerSlot, mipLevel, id);
}

void TextureBindingsMetal::BindTextures(int stage, int count, const ShaderTextureBinding* bindings)
{
    // One loop with the bind inlined: a call per binding was a good part of
    // a shader's texture setup.
    for (int i = 0; i < count; ++i)
        BindOne(stage, bindings[i].textureUnit, bindings[i].samplerFlags, -1, bindings[i].texture);
}

// The slow path behind GetSamplerState; sortKey must come from the same six bytes as key. Found or
// made, the state becomes the remembered last one. The cache owns the reference, so callers that
// keep the pointer must retain it.
MTLSamplerState* TextureBindingsMetal::FindOrMakeSamplerState(uint64_t sortKey, const uint8_t key[6])
{
    auto it = m_Samplers.find(sortKey);
    if (it != m_Samplers.end())
    {
        m_LastSamplerKey = sortKey;
        m_LastSampler = it->second;
        return it->second;
    }
    if (m_Device == nullptr)
        return nullptr;
    static const MTLSamplerAddressMode kWraps[4] = {MTLSamplerAddressModeRepeat, MTLSamplerAddressModeClampToEdge,
                                                    MTLSamplerAddressModeMirrorRepeat, MTLSamplerAddressModeMirrorRepeat};
    MTLRef<MTLSamplerDescriptor> d = MTLRef<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    const int filter = key[0];
    // Filter 0 is nearest throughout, 1 is linear within a level but nearest between levels, and 2
    // is linear in both.
    d->minFilter = d->magFilter = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    d->mipFilter = filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // 0 leaves the descriptor's default; larger values are capped at 16, the most Metal accepts.
    if (key[4] != 0)
        d->maxAnisotropy = key[4] < 16 ? key[4] : 16;
    // The mask keeps the index inside the four-entry table; 2 and 3 both mirror.
    d->sAddressMode = kWraps[key[1] & 3];
    d->tAddressMode = kWraps[key[2] & 3];
    d->rAddressMode = kWraps[key[3] & 3];
    char label[64];
    std::snprintf(label, sizeof label, "Sampler_flt%i_wrap%i%i%i", key[0], key[1], key[2], key[3]);
    d->setLabel(label);
    MTLSamplerState* state = m_Device->newSamplerStateWithDescriptor(d.get());
    m_Samplers.emplace(sortKey, state);
    m_LastSamplerKey = sortKey;
    m_LastSampler = state;
    return state;
}

// Sends one contiguous run from the first to the last marked slot, including untouched or empty
// slots between: marks on 2 and 5 send slots 2 to 5.
void TextureBindingsMetal::ApplyBindings(int stage, int kind, MTLCommandEncoderBase* encoder, bool full)
{
    if (encoder == nullptr || stage < 0 || stage >= kStageCount)
        return;
    Stage& s = m_Stages[stage];
    const Range textures = full ? s.accumulatedTextures : s.changedTextures;
    const Range samplers = full ? s.accumulatedSamplers : s.changedSamplers;
    if (!textures.Empty())
    {
        const NSUInteger first = static_cast<NSUInteger>(textures.first);
        const NSUInteger count = static_cast<NSUInteger>(textures.last - textures.first + 1);
        MTLTexture* const* list = &s.textures[first];
        if (kind == 0)
        {
            auto* e = static_cast<MTLComputeCommandEncoder*>(encoder);
            count == 1 ? e->setTexture(list[0], first) : e->setTextures(list, NSMakeRange(first, count));
        }
        else
        {
            auto* e = static_cast<MTLRenderCommandEncoder*>(encoder);
            if (kind == 1)
                count == 1 ? e->setVertexTexture(list[0], first) : e->setVertexTextures(list, NSMakeRange(first, count));
            else
                count == 1 ? e->setFragmentTexture(list[0], first) : e->setFragmentTextures(list, NSMakeRange(first, count));
        }
    }
    if (!samplers.Empty())
    {
        const NSUInteger first = static_cast<NSUInteger>(samplers.first);
        const NSUInteger count = static_cast<NSUInteger>(samplers.last - samplers.first + 1);
        MTLSamplerState* const* list = &s.samplers[first];
        const bool single = count == 1 || m_SingleSamplerCalls;
        // Three samplers from slot 4 take three calls, for 4, 5 and 6, in single mode, and
        // otherwise one call for the whole run.
        for (NSUInteger i = 0; i < (single ? count : 1); ++i)
        {
            const NSUInteger slot = first + i;
            if (kind == 0)
            {
                auto* e = static_cast<MTLComputeCommandEncoder*>(encoder);
                single ? e->setSamplerState(list[i], slot) : e->setSamplerStates(list, NSMakeRange(first, count));
            }
            else
            {
                auto* e = static_cast<MTLRenderCommandEncoder*>(encoder);
                if (kind == 1)
                    single ? e->setVertexSamplerState(list[i], slot) : e->setVertexSamplerStates(list, NSMakeRange(first, count));
                else
                    single ? e->setFragmentSamplerState(list[i], slot) : e->setFragmentSamplerStates(list, NSMakeRange(first, count));
            }
        }
    }
    // Changes count as delivered only when the stage went to its own kind of encoder. Applied to
    // another kind, they stay pending for their own; the accumulated ranges are kept in both
    // cases.
    if (kind == stage)
    {
        s.changedTextures = Range();
        s.changedSamplers = Range();
    }
}
