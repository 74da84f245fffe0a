// Translation tables from engine descriptions to GL enums, filled once per
// device creation from the capability record and read-only afterwards.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionList.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct GraphicsCaps;

struct GlesFormatEntry
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    uint8_t immutable;
};

// Vertex attribute kinds: float, integer (glVertexAttribIPointer), normalised.
enum GlesVertexKind : uint32_t
{
    kGlesVertexFloat = 0,
    kGlesVertexInteger = 1,
    kGlesVertexNormalized = 2,
};

struct GlesVertexFormatEntry
{
    uint32_t type;
    uint32_t kind;
};

struct GlesTranslation
{
    static constexpr int kFormatCount = 147;
    static constexpr int kVertexFormatCount = 13;
    static constexpr int kLabelKindCount = 10;

    uint32_t framebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
    std::map<uint32_t, int> additionalTargets;
    std::vector<uint32_t> alternativeTargets[6];  // dimensions 2-7
    std::vector<std::pair<uint32_t, int>> samplerTypes;  // sorted by type
    GlesFormatEntry formats[kFormatCount] = {};
    GlesVertexFormatEntry vertexFormats[kVertexFormatCount] = {};
    uint32_t labelKinds[kLabelKindCount] = {};

    void Init(const GraphicsCaps& caps, int level);

    const GlesFormatEntry& GetFormat(int graphicsFormat) const;
    const GlesVertexFormatEntry& GetVertexFormat(int vertexFormat) const;
    uint32_t GetLabelKind(int index) const;
    uint32_t GetFramebufferTarget(int which) const { return framebufferTargets[which == 1 ? 1 : 0]; }

    int DimensionOfTarget(uint32_t target) const;
    int DimensionOfSamplerType(uint32_t type) const;
    static bool IsMultisampleSamplerType(uint32_t type);
    static int FormatOfInternalFormat(uint32_t internalFormat);
    int TargetCount(int dimension) const;
    uint32_t TargetAt(int dimension, int index) const;
    // The default target of a dimension (0 for 0, 1 and anything unknown).
    static uint32_t DefaultTarget(int dimension);
};
