// Which textures and sampler states each shader stage has bound, the cache
// of sampler states (one per distinct sampler key, kept for the device's
// life), the 4 x 4 transparent default texture bound for missing ids, and
// the textures waiting to refresh their handed-out objects.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

struct MTLDevice;
class MTLTexture;
class MTLSamplerState;
class MTLCommandEncoderBase;

class TextureBindingsMetal
{
public:
    static constexpr int kStageCount = 3;  // 0 compute, 1 vertex, 2 fragment
    static constexpr int kTextureSlots = 64;
    static constexpr int kSamplerSlots = 32;

    struct Range
    {
        int first = -1, last = -1;
        bool Empty() const { return first < 0; }
        void Mark(int slot)
        {
            if (first < 0)
                first = last = slot;
            else
            {
                first = slot < first ? slot : first;
                last = slot > last ? slot : last;
            }
        }
    };

    TextureBindingsMetal() { m_Pending.reserve(4); }
    ~TextureBindingsMetal();
    TextureBindingsMetal(const TextureBindingsMetal&) = delete;
    TextureBindingsMetal& operator=(const TextureBindingsMetal&) = delete;

    // Texture views for a mip level need the device's view capability;
    // samplers bind one at a time on GPUs that need it.
    void SetDevice(MTLDevice* device, bool textureViews, bool singleSamplerCalls)
    {
        m_Device = device;
        m_TextureViews = textureViews;
        m_SingleSamplerCalls = singleSamplerCalls;
    }
    void ClearStages(int first, int last);
    // 0 when the id is 0 (nothing bound); 1 otherwise.  Slots of -1 are not
    // bound; a mip level of -1 binds the whole texture.
    int BindTexture(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id);
    // A shader's list of bindings on one stage, whole textures, as
    // BindTexture one by one.
    void BindTextures(int stage, int count, const ShaderTextureBinding* bindings);
    MTLSamplerState* GetSamplerState(const uint8_t key[6])
    {
        // Binds mostly ask for the state they asked for last.
        const uint64_t sortKey = SortKey(key);
        if (m_LastSampler != nullptr && sortKey == m_LastSamplerKey)
            return m_LastSampler;
        return FindOrMakeSamplerState(sortKey, key);
    }
    // Kind 0 a compute encoder, 1 and 2 the vertex and fragment stages of a
    // render encoder; `full` issues every slot set since the last clear.
    void ApplyBindings(int stage, int kind, MTLCommandEncoderBase* encoder, bool full);

    MetalPendingRefreshList& GetPendingRefreshes() { return m_Pending; }
    MTLTexture* GetBoundTexture(int stage, int slot) const { return m_Stages[stage].textures[slot]; }
    MTLSamplerState* GetBoundSampler(int stage, int slot) const { return m_Stages[stage].samplers[slot]; }
    const Range& GetChangedTextures(int stage) const { return m_Stages[stage].changedTextures; }
    size_t GetSamplerCacheSize() const { return m_Samplers.size(); }
    MTLTexture* GetDefaultTexture() const { return m_DefaultEntry.texture; }

private:
    // BindTexture's work, inlined into both binding calls.
    inline int BindOne(int stage, int textureSlot, int samplerSlot, int mipLevel, TextureID id);
    struct Stage
    {
        MTLTexture* textures[kTextureSlots] = {};
        MTLSamplerState* samplers[kSamplerSlots] = {};
        uint8_t samplerKeys[kSamplerSlots][6] = {};
        Range accumulatedTextures, changedTextures, accumulatedSamplers, changedSamplers;
    };
    // The key's three 16-bit halves, the one holding anisotropy and flags
    // first.
    struct KeyLess
    {
        bool operator()(const uint64_t& a, const uint64_t& b) const { return a < b; }
    };
    static uint64_t SortKey(const uint8_t key[6])
    {
        uint16_t halves[3];
        std::memcpy(halves, key, sizeof halves);
        return (uint64_t(halves[2]) << 32) | (uint64_t(halves[0]) << 16) | halves[1];
    }
    MTLSamplerState* FindOrMakeSamplerState(uint64_t sortKey, const uint8_t key[6]);
    const TextureEntryMetal& DefaultEntry();

    MTLDevice* m_Device = nullptr;
    bool m_TextureViews = false;
    bool m_SingleSamplerCalls = false;
    Stage m_Stages[kStageCount];
    std::map<uint64_t, MTLSamplerState*, KeyLess> m_Samplers;
    uint64_t m_LastSamplerKey = 0;
    MTLSamplerState* m_LastSampler = nullptr;
    TextureEntryMetal m_DefaultEntry = {};
    MetalPendingRefreshList m_Pending;
};
