// Shader tags: tag names and values ("LIGHTMODE" = "SHADOWCASTER") interned
// into one process-wide, case-insensitive registry as 32-bit ids.  Usable
// from any thread.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

typedef int32_t ShaderTagID;

// The built-in names, registered first so that their ids are fixed.
enum : ShaderTagID
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};

inline constexpr int kPassTypeCount = 15;
// Tag id of each pass type's light-mode name, by pass type.
extern ShaderTagID PassTypeTagIDs[kPassTypeCount];

// 0 for the empty text; otherwise the id, registering the text when new.
ShaderTagID GetShaderTagID(const core::string& text);
ShaderTagID GetShaderTagID(const char* text);
// The first spelling registered; "" for 0, "<unknown tag>" for ids never given.
core::string GetShaderTagName(ShaderTagID id);
int GetShaderTagCount();

// 'a'..'z' become 'A'..'Z'; every other byte is kept.
core::string ToUpperASCII(const core::string& text);

void InitShaderTags();
void CleanupShaderTags();
