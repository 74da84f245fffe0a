// What the LOD manager reads of a LOD group: its reference point and size,
// fade style and LOD list, its place in the manager's table and the
// renderers pointing to it.  No component carries these yet; whoever owns a
// group fills the record and hands it to the manager.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class Transform;

enum LODFadeStyle : int
{
    kLODFadeOff = 0,
    kLODFadeCrossFade = 1,
    kLODFadeInLODBlend = 2,
};

// LODs are at most 8: masks are 8 bits.
constexpr int kMaximumLODLevels = 8;

struct LODGroupLevel
{
    float screenRelativeHeight = 1.0f;
    float fadeTransitionWidth = 0.0f;
    // Renderer instance ids; 0 for a missing renderer.
    std::vector<int32_t> renderers;
};

class LODGroup
{
public:
    int32_t instanceID = 0;
    Transform* transform = nullptr;
    Vector3f localReferencePoint{0, 0, 0};
    float size = 1.0f;
    LODFadeStyle fadeStyle = kLODFadeOff;
    bool animateCrossFading = false;
    bool crossFadeIntoLastLOD = false;
    std::vector<LODGroupLevel> lods;
    // Index in the manager's group table.
    uint32_t lodGroupIndex = 0;
    // Renderers whose group this is.
    std::vector<Object*> referencingRenderers;

    // The group's index and the LODs (bit i = LOD i) listing the renderer;
    // a null renderer matches the id 0.
    static void GetLODIndexAndMask(const LODGroup& group, const Object* renderer, uint32_t& index, uint8_t& mask);
    // Drops the renderer from the referencing renderers, the last one taking
    // its place; nothing when it is not listed.
    static void RemoveRendererFromList(LODGroup& group, const Object* renderer);
    // The largest absolute component of the transform's lossy world scale
    // (1 without a transform).
    float GetMaxAbsWorldScale() const;
};
