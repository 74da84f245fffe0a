/*
 * Draws many instances of the same geometry in few draw calls by writing their properties into
 * interleaved buffers the shader reads by instance. Values come either from render nodes with
 * packed instance records or from arrays in one property sheet. Both draw paths cut the instances
 * into chunks of at most the layout's maximum, size and allocate the buffers, hand the writing to
 * a job, and pass the device a fence on that job before drawing. The chunk loop can change the
 * bound constant buffer keys, so both paths put the layout's own keys back at the end. The
 * writers, the record layout and the group masks share one numbering of built-in rows.
 */
#include "Runtime/Shaders/InstancedDrawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/LODFade.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedPropertyFetch.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const ShaderVector4f kInstancedZero = {0, 0, 0, 0};
const ShaderVector4f kInstancedOnes = {1, 1, 1, 1};

// The numbers index the built-in property table and are also bit positions in builtinMask,
// groupMask and noMergeMask. Their order matters: the writers step through a group with row + r,
// and find SH and lightmap data by subtracting the first row of the block. SH takes rows 4 to 10,
// seven vectors.
enum : uint8_t
{
    kRowRenderingLayer = 0,
    kRowLODFade = 1,
    kRowSpriteFlip = 2,
    kRowSpriteColor = 3,
    kRowSHAr = 4,
    kRowSHC = 10,
    kRowOcclusion = 11,
    kRowLightmapST = 12,
    kRowDynamicLightmapST = 13,
    kRowObjectToWorld = 14,
    kRowWorldToObject = 15,
};

const char* InstancedEntryName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return id != -1 ? name.GetName() : "";
}

void WarnUnhandled(const InstancedPropertyEntry& e)
{
    WarningStringMsg("Instancing: Unhandled property '%s'. Values are undefined.", InstancedEntryName(e.name));
}

void WarnUnsupported(const InstancedPropertyEntry& e)
{
    WarningStringMsg("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
        InstancedEntryName(e.name));
}

// A matrix that cannot be inverted gives all zeros, so the buffer never receives an output left
// unset by a failed inversion.
Matrix4x4f AffineInverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    if (!Matrix4x4f::Invert3DAffine(m, out))
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
    return out;
}

// One value of n floats into its destination in the entry's base type.
void StoreInstancedValue(uint8_t* to, int baseType, const float* values, uint32_t n)
{
    // Floats are copied bit for bit. The rendering layer mask depends on this, because the node
    // writer places its integer bits in a float slot without converting them.
    if (baseType == kInstancedFloat)
        std::memcpy(to, values, n * 4);
    else if (baseType == kInstancedHalf)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            // Halves are packed two bytes apart with no padding, so three components take six
            // bytes.
            const uint16_t h = FloatToInstancedHalf(values[i]);
            std::memcpy(to + 2 * i, &h, 2);
        }
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float v = values[i];
            // The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3. The upper bound
            // 2147483520 is the largest float below 2^31; clamping to 2^31 itself would overflow
            // the cast. NaN and infinity become 0, since casting them is undefined.
            const int32_t t = std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f)) : 0;
            std::memcpy(to + 4 * i, &t, 4);
        }
    }
}

// The writer case the base type and component count select; false (with
// the message) when nothing is written.
bool InstancedCaseHandled(const InstancedPropertyEntry& e, uint32_t n, bool matrixPair)
{
    // Both writers call this before touching memory. It also keeps n at 32 or less, which is what
    // lets their 32-float scratch array hold any accepted value.
    const int base = e.BaseType();
    const bool vectorish = n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 12 || n == 16;
    if (base == kInstancedInt)
    {
        // Integers are written only as scalars or short vectors; a larger integer entry is
        // reported and left unwritten.
        if (n >= 1 && n <= 4)
            return true;
        WarnUnsupported(e);
        return false;
    }
    if (vectorish)
        return true;
    // 32 components are accepted only for an object-to-world matrix merged with the row after it,
    // both as full floats.
    if (n == 32)
    {
        if (base == kInstancedFloat && matrixPair)
            return true;
        WarnUnhandled(e);
        return false;
    }
    WarnUnsupported(e);
    return false;
}

// The floats of the sheet property of the class (float, vector, matrix).
const float* FindSheetValues(const ShaderPropertySheet* sheet, int32_t name, int cls, int* arraySize, uint32_t* floats)
{
    // A missing sheet, a class outside 0 to 2 and a name not found all give null, which callers
    // take as the signal to try the next source. The output arguments are then left as they were,
    // so callers set them beforehand.
    if (sheet == nullptr)
        return nullptr;
    static const ShaderPropertyKind kKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
    if (cls < 0 || cls > 2)
        return nullptr;
    FastPropertyName n;
    n.index = name;
    const int index = sheet->FindPropertyOfKind(n, kKinds[cls]);
    if (index < 0)
        return nullptr;
    // A plain value counts as an array of one, so instance 0 can read it while later instances
    // fall through to the material.
    if (arraySize != nullptr)
        *arraySize = std::max(1, sheet->GetArraySize(index));
    if (floats != nullptr)
        *floats = static_cast<uint32_t>(kShaderPropElementBytes[kKinds[cls]] / 4);
    return sheet->GetFloatValues(index);
}

void CopyFloats(float* to, uint32_t n, const float* from, uint32_t available)
{
    // Source and destination may differ in width. Reading a 4-float vector into 16 components
    // copies 4 and zeroes 12; reading it into 2 drops the rest. The source is never read past its
    // end.
    const uint32_t c = std::min(n, available);
    std::memcpy(to, from, c * 4);
    for (uint32_t i = c; i < n; ++i)
        to[i] = 0;
}

// The group of rows an entry starts, or 1.
uint32_t MergedRows(const InstancedPropertyEntry& e, uint32_t groupMask, uint32_t noMerge)
{
    // Ordinary properties leave before the shift below, because their marker is not a row number
    // and must not be used as a bit position.
    if (e.builtin == kNotBuiltinInstanced)
        return 1;
    const uint32_t bit = 1u << e.builtin;
    // Merging needs the layout's consent through groupMask and no veto from the context. A context
    // vetoes a group whose rows have to be looked up one by one under their own names.
    if ((groupMask & bit) == 0 || (noMerge & bit) != 0)
        return 1;
    const int rows = GetBuiltinInstancedProperties()[e.builtin].groupSize;
    return rows > 0 ? static_cast<uint32_t>(rows) : 1;
}
}  // namespace

// Converts to a 16-bit float, rounding halves away from zero. Out-of-range values become infinity
// and the sign is kept, also for zero.
uint16_t FloatToInstancedHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF)
    {
        if (mantissa == 0)
            return static_cast<uint16_t>(sign | 0x7C00u);
        // A NaN keeps its top mantissa bits and stays a NaN.
        return static_cast<uint16_t>(sign | 0x7C00u | 0x100u | (mantissa >> 13));
    }
    // Moves the exponent from bias 127 to bias 15. For 1.0 the exponent field is 127, so e is 15
    // and the result is 15 << 10, or 0x3C00.
    const int e = static_cast<int>(exponent) - 127 + 15;
    // 65536 has exponent field 143, giving e = 31, which is the half format's code for infinity.
    if (e >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (e <= 0)
    {
        // Denormal: shift the full mantissa into place, rounding half away
        // from zero; below the smallest denormal gives zero.
        if (e < -10)
            return sign;
        // Restores the leading 1 that normal floats leave implicit, as a denormal half has to
        // store it.
        const uint32_t full = mantissa | 0x800000u;
        // For 2^-15, e is 0 and the shift 14, so 0x800000 becomes 0x200. At the limit, 2^-25 has e
        // = -10 and shift 24: the value shifts to 0, but the rounding bit lifts it to 1, the
        // smallest denormal.
        const int shift = 14 - e;
        uint32_t h = full >> shift;
        if ((full >> (shift - 1)) & 1u)
            ++h;
        return static_cast<uint16_t>(sign | h);
    }
    // For 65520 this gives 0x7BFF, the largest finite half. Its rounding bit is set, so the
    // increment below turns it into 0x7C00, infinity.
    uint32_t h = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000u)
        ++h;  // may carry into the exponent, up to infinity
    return static_cast<uint16_t>(sign | h);
}

// Gives the slot layout of one instance in the record array. Slot 0 holds the node index and
// sub-mesh; the optional vectors follow, one 16-byte slot each. Whoever packs the records must use
// the same mask and this same order, or the node writer reads the wrong vectors.
InstanceRecordSlots GetInstanceRecordSlots(uint32_t builtinMask)
{
    InstanceRecordSlots s;
    uint32_t next = 1;
    // 0x7F0 covers bits 4 to 10, the SH rows. Any one of them reserves all seven slots, so a row
    // is always found at shOffset plus its distance from the first SH row.
    if ((builtinMask & 0x7F0u) != 0)
    {
        s.shOffset = next;
        next += 7;
    }
    if ((builtinMask & (1u << kRowOcclusion)) != 0)
        s.occlusionOffset = next++;
    // Static and dynamic lightmap vectors are reserved as a pair even if only one is used, so the
    // dynamic one always sits one slot after the static one.
    if ((builtinMask & ((1u << kRowLightmapST) | (1u << kRowDynamicLightmapST))) != 0)
    {
        s.lightmapOffset = next;
        next += 2;
    }
    // With all the blocks present SH starts at 1, occlusion is at 8, lightmaps start at 9 and an
    // instance takes 11 slots. With none it takes 1, so dividing by this value is always possible.
    s.slotsPerInstance = next;
    return s;
}

// ---------------------------------------------------------------------------
// Sheet context.

SheetInstancingContext::SheetInstancingContext()
{
    for (ShaderVector4f& v : sh)
        v = kInstancedZero;
    sh[6].w = 1.0f;
}

SheetInstancingContext::SheetInstancingContext(const ShaderPropertySheet* sheet, const ShaderVector4f* shA,
    const ShaderVector4f* shB, const ShaderVector4f* occlusionValue, int channel)
    : SheetInstancingContext()
{
    // The context holds its own reference to the sheet, because a copy of it travels into a fill
    // job that may run after the caller's context is gone.
    instanceSheet = sheet;
    if (instanceSheet != nullptr)
        instanceSheet->AddRef();
    // Values passed here are shared by all instances. The given flag makes the sheet writer use
    // them in place of arrays in the sheet, and the consecutive storage in sh lets a merged group
    // be copied in one go.
    if (shA != nullptr)
    {
        // Three vectors fill sh[0] to sh[2], rows 4 to 6; the four of shB fill sh[3] to sh[6],
        // rows 7 to 10.
        std::copy(shA, shA + 3, sh);
        given |= kSheetProbeSHA;
    }
    else
        noMergeMask |= 1u << kRowSHAr;
    // Bit 7 is the first row of the second SH part. Without shared values each row there has to be
    // looked up by name, so merging is switched off.
    if (shB != nullptr)
    {
        std::copy(shB, shB + 4, sh + 3);
        given |= kSheetProbeSHB;
    }
    else
        noMergeMask |= 1u << 7;
    if (occlusionValue != nullptr)
    {
        occlusion = *occlusionValue;
        // A shared occlusion value takes the place of the channel: -1 stops the writer from
        // putting an occlusion component into the last SH row.
        occlusionChannel = -1;
        given |= kSheetProbeOcclusion;
    }
    else
        occlusionChannel = channel;
}

SheetInstancingContext::SheetInstancingContext(const SheetInstancingContext& other)
    : noMergeMask(other.noMergeMask), instanceSheet(other.instanceSheet), occlusion(other.occlusion),
      occlusionChannel(other.occlusionChannel), given(other.given)
{
    std::copy(other.sh, other.sh + 7, sh);
    if (instanceSheet != nullptr)
        instanceSheet->AddRef();
}

SheetInstancingContext& SheetInstancingContext::operator=(const SheetInstancingContext& other)
{
    if (this == &other)
        return *this;
    // The new sheet is referenced before the old one is released. If both contexts hold the same
    // sheet, its count then cannot drop to zero in between.
    if (other.instanceSheet != nullptr)
        other.instanceSheet->AddRef();
    if (instanceSheet != nullptr)
        instanceSheet->Release();
    noMergeMask = other.noMergeMask;
    instanceSheet = other.instanceSheet;
    std::copy(other.sh, other.sh + 7, sh);
    occlusion = other.occlusion;
    occlusionChannel = other.occlusionChannel;
    given = other.given;
    return *this;
}

SheetInstancingContext::~SheetInstancingContext()
{
    if (instanceSheet != nullptr)
        instanceSheet->Release();
}

// ---------------------------------------------------------------------------
// Writers.

void WriteSheetInstances(const InstancedPropertyEntry* entries, uint32_t entryCount, uint32_t groupMask, void* const* memory,
    uint32_t first, uint32_t count, const ShaderPropertySheet* material, const SheetInstancingContext& context)
{
    // Works property by property and, within each, instance by instance, stepping by the entry's
    // stride. Sources are tried in a fixed order: values shared through the context, the sheet's
    // array element, the material's value, then a default.
    const BuiltinInstancedProperty* rows = GetBuiltinInstancedProperties();
    float value[32];
    for (uint32_t i = 0; i < entryCount;)
    {
        const InstancedPropertyEntry& e = entries[i];
        const uint32_t merged = MergedRows(e, groupMask, context.noMergeMask);
        uint32_t n = e.components;
        // A merged group is written as one value, so the components of its rows are added up;
        // three 4-component rows give 12. The bound keeps the sum inside the entry list.
        for (uint32_t r = 1; r < merged && i + r < entryCount; ++r)
            n += entries[i + r].components;
        const uint32_t next = i + merged;
        const bool matrixRows = e.builtin == kRowObjectToWorld || e.builtin == kRowWorldToObject;
        // An entry that cannot be written is skipped together with its whole group. Its bytes in
        // the buffer are not touched.
        if (!InstancedCaseHandled(e, n, e.builtin == kRowObjectToWorld && merged == 2))
        {
            i = next;
            continue;
        }
        uint8_t* base = static_cast<uint8_t*>(memory[e.buffer]) + e.offset;
        const uint8_t row = e.builtin;
        const bool fromSH = row != kNotBuiltinInstanced && row >= kRowSHAr && row <= kRowSHC &&
                            ((row <= 6 && (context.given & kSheetProbeSHA) != 0) || (row >= 7 && (context.given & kSheetProbeSHB) != 0));
        const bool fromOcclusion = row == kRowOcclusion && (context.given & kSheetProbeOcclusion) != 0;
        if (fromSH || fromOcclusion)
        {
            const ShaderVector4f* source = fromSH ? &context.sh[row - kRowSHAr] : &context.occlusion;
            // The number of floats available runs from this row to the end of sh: 28 for row 4, 4
            // for row 10. A merged group therefore reads straight on into the vectors that follow.
            CopyFloats(value, n, &source->x, fromSH ? static_cast<uint32_t>(4 * (7 - (row - kRowSHAr))) : 4);
            for (uint32_t k = 0; k < count; ++k)
                StoreInstancedValue(base + k * e.stride, e.BaseType(), value, n);
            i = next;
            continue;
        }
        // Matrix rows have their own path because world-to-object is not looked up but computed
        // from the object-to-world array. Entries of another type or size go through the ordinary
        // lookup below.
        if (matrixRows && e.BaseType() == kInstancedFloat && e.components == 16)
        {
            int length = 0;
            const float* world = FindSheetValues(context.instanceSheet, rows[kRowObjectToWorld].arrayName.index, 2, &length, nullptr);
            for (uint32_t k = 0; k < count; ++k)
            {
                // index counts through the whole sheet array while k counts within this chunk's
                // buffer. With first = 500, the instance at k = 2 reads matrix 502 and is written
                // to the third place.
                const uint32_t index = first + k;
                Matrix4x4f m;
                if (world != nullptr && index < static_cast<uint32_t>(length))
                    std::memcpy(m.m_Data, world + 16 * index, 64);
                else
                    std::memset(m.m_Data, 0, 64);
                uint8_t* to = base + k * e.stride;
                if (row == kRowObjectToWorld)
                {
                    std::memcpy(to, m.m_Data, 64);
                    if (merged == 2)
                    {
                        // The inverse goes into the 64 bytes right behind the matrix, which relies
                        // on the two rows being adjacent in the buffer. An instance past the end
                        // of the array gets zeros for both.
                        const Matrix4x4f inverse = world != nullptr && index < static_cast<uint32_t>(length) ? AffineInverse(m) : m;
                        std::memcpy(to + 64, inverse.m_Data, 64);
                    }
                }
                else
                {
                    const Matrix4x4f inverse = world != nullptr && index < static_cast<uint32_t>(length) ? AffineInverse(m) : m;
                    std::memcpy(to, inverse.m_Data, 64);
                }
            }
            i = next;
            continue;
        }
        // A regular property, for a built-in row under its per-draw name.
        int length = 0;
        uint32_t floats = 0;
        const float* array = FindSheetValues(context.instanceSheet, e.name, e.Class(), &length, &floats);
        uint32_t materialFloats = 0;
        const float* fallback = FindSheetValues(material, e.name, e.Class(), nullptr, &materialFloats);
        // Missing occlusion defaults to ones, other missing properties to zeros. The default has
        // only four floats; CopyFloats pads anything wider with zeros.
        const float* defaultValue = row == kRowOcclusion ? &kInstancedOnes.x : &kInstancedZero.x;
        const float* occlusionArray = nullptr;
        int occlusionLength = 0;
        // The last SH row carries an occlusion component in w when a channel from 0 to 3 was
        // chosen. This applies only if the SH row itself comes from the sheet.
        if (row == kRowSHC && context.occlusionChannel >= 0 && context.occlusionChannel < 4 && array != nullptr)
            occlusionArray = FindSheetValues(context.instanceSheet, rows[kRowOcclusion].name.index, 1, &occlusionLength, nullptr);
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t index = first + k;
            // An array shorter than the draw is allowed: instances beyond its end take the
            // material's value, or the default when the material has none.
            if (array != nullptr && index < static_cast<uint32_t>(length))
                CopyFloats(value, n, array + floats * index, floats);
            else if (fallback != nullptr)
                CopyFloats(value, n, fallback, materialFloats);
            else
                CopyFloats(value, n, defaultValue, 4);
            // Replaces w after the copy, so it overrides whatever the SH array held there. With
            // channel 2, instance 5 takes float 22 of the occlusion array.
            if (occlusionArray != nullptr && index < static_cast<uint32_t>(occlusionLength) && n >= 4)
                value[3] = occlusionArray[4 * index + static_cast<uint32_t>(context.occlusionChannel)];
            StoreInstancedValue(base + k * e.stride, e.BaseType(), value, n);
        }
        i = next;
    }
}

namespace
{
// The sheet a node's material slot carries for a sub-mesh.
const RenderNodeMaterialSlot* NodeSlot(const RenderNode& node, uint32_t subMesh)
{
    // Null means the node brings no values of its own for this sub-mesh, and the writer then uses
    // the material.
    if (node.materialSlots == nullptr || node.materialSlotCount == 0)
        return nullptr;
    // A single slot serves all sub-meshes, whatever the index.
    if (node.materialSlotCount == 1)
        return node.materialSlots;
    // With firstMaterialIndex 2, sub-mesh 3 uses slot 1, and sub-mesh 1, below the start, uses
    // slot 0. An index past the last slot gives null.
    const uint32_t index = subMesh >= node.firstMaterialIndex ? subMesh - node.firstMaterialIndex : 0;
    return index < node.materialSlotCount ? &node.materialSlots[index] : nullptr;
}
}  // namespace

void WriteNodeInstances(const InstancedPropertyEntry* entries, uint32_t entryCount, uint32_t groupMask, void* const* memory,
    uint32_t first, uint32_t count, const ShaderPropertySheet* material, const NodeInstancingContext& context)
{
    const InstanceRecordSlots& slots = context.slots;
    // The record count is in slots, not instances: 22 records at 11 slots each are 2 instances.
    // Zero slots per instance counts as no instances instead of dividing by zero.
    const uint32_t available = slots.slotsPerInstance != 0 ? context.instanceRecordCount / slots.slotsPerInstance : 0;
    if (first >= available)
        return;
    // Clamping here keeps the record accesses below inside the array even when the caller asks for
    // more instances than were packed.
    count = std::min(count, available - first);
    float value[32];
    // Steps by whole instances and returns slot 0, which names the node. The vectors of the
    // instance are reached by adding offsets to this pointer.
    auto recordOf = [&](uint32_t k) { return context.instances + static_cast<size_t>(first + k) * slots.slotsPerInstance; };
    auto nodeOf = [&](uint32_t k) -> const RenderNode& { return context.nodes[recordOf(k)->nodeIndex]; };
    for (uint32_t i = 0; i < entryCount;)
    {
        const InstancedPropertyEntry& e = entries[i];
        const uint32_t merged = MergedRows(e, groupMask, context.noMergeMask);
        uint32_t n = e.components;
        for (uint32_t r = 1; r < merged && i + r < entryCount; ++r)
            n += entries[i + r].components;
        const uint32_t next = i + merged;
        // The index moves on before the checks, so each continue below goes to the next property
        // or group and cannot repeat the current one.
        i = next;
        if (!InstancedCaseHandled(e, n, e.builtin == kRowObjectToWorld && merged == 2))
            continue;
        uint8_t* base = static_cast<uint8_t*>(memory[e.buffer]) + e.offset;
        const uint8_t row = e.builtin;
        const int type = e.BaseType();
        if (row != kNotBuiltinInstanced)
        {
            if (type == kInstancedInt)
            {
                WarnUnhandled(e);
                continue;
            }
            // Rows 2 to 11, from sprite flip to occlusion, may be stored as halves. Layer mask,
            // LOD fade, lightmap transforms and matrices must be full floats here.
            const bool halfAllowed = (row >= kRowSpriteFlip && row <= kRowOcclusion);
            if (type == kInstancedHalf && !halfAllowed)
            {
                WarnUnhandled(e);
                continue;
            }
            if (row == kRowSpriteFlip || row == kRowSpriteColor)
            {
                // The batch's first renderer stands for the batch: one
                // warning, with that renderer as its context.
                const bool fromSprite = count != 0 && nodeOf(0).sprite != nullptr;
                if (!CheckSpriteInstancedPropertySource(fromSprite, count != 0 ? nodeOf(0).instanceID : 0))
                    continue;
            }
            for (uint32_t k = 0; k < count; ++k)
            {
                const RenderNode& node = nodeOf(k);
                const InstanceRecord* record = recordOf(k);
                // Counts the floats gathered so far; the rows of a merged group are appended one
                // after another and stored together at the end.
                uint32_t at = 0;
                for (uint32_t r = 0; r < merged; ++r)
                {
                    const uint8_t current = static_cast<uint8_t>(row + r);
                    switch (current)
                    {
                        case kRowRenderingLayer:
                            // Copies the mask's bits, not its numeric value. It survives because
                            // this row is accepted only as float, and floats are stored unchanged.
                            std::memcpy(&value[at], &node.renderingLayerMask, 4);
                            at += 1;
                            break;
                        case kRowLODFade:
                        {
                            float fade[4];
                            LODFadeVector(node.lodFade, fade);
                            value[at] = fade[0];
                            value[at + 1] = fade[1];
                            at += 2;
                            break;
                        }
                        case kRowSpriteFlip:
                            // Turns a flip value into a scale factor: 0 gives 1 and 1 gives -1. A
                            // node without a sprite counts as not flipped.
                            value[at] = node.sprite != nullptr ? 1.0f - 2.0f * node.sprite->flipX : 1.0f;
                            value[at + 1] = node.sprite != nullptr ? 1.0f - 2.0f * node.sprite->flipY : 1.0f;
                            at += 2;
                            break;
                        case kRowSpriteColor:
                            std::memcpy(&value[at], node.sprite != nullptr ? node.sprite->color : &kInstancedOnes.x, 16);
                            at += 4;
                            break;
                        case kRowOcclusion:
                            std::memcpy(&value[at], record + slots.occlusionOffset, 16);
                            at += 4;
                            break;
                        case kRowLightmapST:
                        case kRowDynamicLightmapST:
                            std::memcpy(&value[at], record + slots.lightmapOffset + (current - kRowLightmapST), 16);
                            at += 4;
                            break;
                        case kRowObjectToWorld:
                            std::memcpy(&value[at], node.worldMatrix.m_Data, 64);
                            at += 16;
                            break;
                        case kRowWorldToObject:
                        {
                            const Matrix4x4f inverse = AffineInverse(node.worldMatrix);
                            std::memcpy(&value[at], inverse.m_Data, 64);
                            at += 16;
                            break;
                        }
                        default:  // the SH rows
                            // Reached for rows 4 to 10. Row 7, for example, reads the slot at
                            // shOffset + 3.
                            std::memcpy(&value[at], record + slots.shOffset + (current - kRowSHAr), 16);
                            at += 4;
                            break;
                    }
                }
                // Stores no more than was gathered, and no more than the entry holds; an entry
                // narrower than its row takes the leading components.
                StoreInstancedValue(base + k * e.stride, type, value, std::min(n, at));
            }
            continue;
        }
        // Regular: the node's slot sheet, then the material, then zero; one
        // lookup for a run of nodes whose slots share a layout tag.
        uint32_t materialFloats = 0;
        const float* fallback = FindSheetValues(material, e.name, e.Class(), nullptr, &materialFloats);
        uint32_t lastTag = 0;
        bool haveTag = false;
        int lastIndex = -1;
        uint32_t kindFloats = 0;
        static const ShaderPropertyKind kKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
        FastPropertyName name;
        name.index = e.name;
        for (uint32_t k = 0; k < count; ++k)
        {
            const RenderNodeMaterialSlot* slot = NodeSlot(nodeOf(k), recordOf(k)->subMesh);
            const ShaderPropertySheet* sheet = slot != nullptr ? slot->properties : nullptr;
            // Slots with the same non-zero layout tag share a property index, so the search is
            // repeated only when the tag changes. Tag 0 means nothing can be shared and forces a
            // new search. Only the index is reused; the values still come from each node's own
            // sheet.
            if (sheet != nullptr && e.Class() <= 2 && (!haveTag || slot->layoutTag != lastTag || slot->layoutTag == 0))
            {
                lastIndex = sheet->FindPropertyOfKind(name, kKinds[e.Class()]);
                kindFloats = static_cast<uint32_t>(kShaderPropElementBytes[kKinds[e.Class()]] / 4);
                lastTag = slot->layoutTag;
                haveTag = true;
            }
            // The range check guards the reused index against a sheet with fewer properties. A
            // property not found leaves -1 and falls through to the material.
            if (sheet != nullptr && lastIndex >= 0 && lastIndex < sheet->GetPropertyCount())
                CopyFloats(value, n, sheet->GetFloatValues(lastIndex), kindFloats);
            else if (fallback != nullptr)
                CopyFloats(value, n, fallback, materialFloats);
            else
                CopyFloats(value, n, &kInstancedZero.x, 4);
            StoreInstancedValue(base + k * e.stride, type, value, n);
        }
    }
}

// ---------------------------------------------------------------------------
// Buffers and fill jobs.

void PrepareInstanceBuffers(const InstancingLayout& layout, GfxDevice& device, void** memory, ConstantBufferHandle* keys,
    int* sizes, uint32_t n)
{
    const size_t count = layout.bufferKeys.size();
    // The keys are rewritten below, while the device call needs the old and the new ones. In a
    // chunked draw the old keys are those of the previous chunk.
    std::vector<ConstantBufferHandle> before(keys, keys + count);
    const int32_t flags = GetInstancingCapsFlags();
    uint32_t bound = n;
    // Rounds the bound instance count up to a multiple of 32 without passing the layout's limit:
    // 40 instances bind 64, or 50 if the maximum is 50. The data size still follows the real
    // count.
    if (layout.useConstantBuffers && (flags & kInstancingRoundCountTo32) != 0)
        bound = std::min(layout.maxInstanceCount, (n + 31) / 32 * 32);
    for (size_t b = 0; b < count; ++b)
    {
        const int32_t last = b < layout.lastEntry.size() ? layout.lastEntry[b] : -1;
        // A buffer without entries, or a call for zero instances, still gets a small size, and its
        // key stays as it was.
        if (last < 0 || n == 0)
        {
            sizes[b] = 16;
            continue;
        }
        const InstancedPropertyEntry& e = layout.entries[static_cast<size_t>(last)];
        const uint32_t tail = e.offset + e.ElementSize() * e.components;
        // The last instance needs no padding up to the stride, only the end of its last property.
        // With 3 instances, stride 128 and a tail of 100, the size is 2 * 128 + 100 = 356 bytes.
        sizes[b] = static_cast<int>((n - 1) * e.stride + tail);
        if (layout.useConstantBuffers)
        {
            uint32_t boundSize = static_cast<uint32_t>(sizes[b]);
            // Unless exact sizes are asked for, the bound size is rounded up to 2048-byte steps.
            // For 32 bound instances with stride 128 and tail 100, 4068 becomes 4096.
            if ((flags & kInstancingExactBufferSize) == 0)
                boundSize = ((std::max(bound, 1u) - 1) * e.stride + tail + 2047) / 2048 * 2048;
            // A key holds the buffer's identity in the low 32 bits and its bound size in the high
            // 32 bits; only the size is replaced.
            keys[b] = (keys[b] & 0xFFFFFFFFull) | (static_cast<uint64_t>(boundSize) << 32);
        }
    }
    if (layout.useConstantBuffers)
        device.BindConstantBuffers(before.data(), keys, static_cast<int>(count), static_cast<int>(bound));
    // Comes last because it takes the rebuilt keys and the sizes. It supplies the write pointers
    // that the fill job uses.
    device.AllocateConstantBufferStorage(memory, keys, sizes, static_cast<int>(count));
}

namespace
{
// Carries what a fill needs beyond the draw call. Entries and write pointers are copied and the
// material is held by a reference, but a node context only points at the caller's nodes and
// records, so those must stay alive and unchanged until the job has run.
struct InstancedFillJob
{
    // The initial reference belongs to the running job, which drops it when the fill is done.
    std::atomic<int32_t> refCount{1};
    std::vector<InstancedPropertyEntry> entries;
    uint32_t groupMask = 0;
    std::vector<void*> memory;
    uint32_t first = 0;
    uint32_t count = 0;
    SharedMaterialData* material = nullptr;
    bool fromNodes = false;
    NodeInstancingContext nodeContext;
    SheetInstancingContext sheetContext;

    ~InstancedFillJob()
    {
        if (material != nullptr)
            material->Release();
    }
    void Release()
    {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ZERUZ_DELETE(this, kMemTempJobAlloc);
    }
};

void RunInstancedFillJob(void* data)
{
    InstancedFillJob* job = static_cast<InstancedFillJob*>(data);
    const ShaderPropertySheet* material = job->material != nullptr ? &job->material->properties : nullptr;
    if (job->fromNodes)
        WriteNodeInstances(job->entries.data(), static_cast<uint32_t>(job->entries.size()), job->groupMask, job->memory.data(),
            job->first, job->count, material, job->nodeContext);
    else
        WriteSheetInstances(job->entries.data(), static_cast<uint32_t>(job->entries.size()), job->groupMask, job->memory.data(),
            job->first, job->count, material, job->sheetContext);
    // Normally frees the job, so the code that scheduled it must not touch the pointer afterwards.
    job->Release();
}

InstancedFillJob* NewFillJob(const InstancingLayout& layout, void** memory, uint32_t first, uint32_t count)
{
    InstancedFillJob* job = ZERUZ_NEW(InstancedFillJob, kMemTempJobAlloc);
    job->entries.assign(layout.entries.begin(), layout.entries.end());
    job->groupMask = layout.groupMask;
    job->memory.assign(memory, memory + layout.bufferKeys.size());
    job->first = first;
    job->count = count;
    job->material = layout.sharedMaterial;
    // Balanced by the release in the job's destructor; it keeps the material's sheet alive while
    // the writer uses it as a fallback.
    if (job->material != nullptr)
        job->material->AddRef();
    return job;
}

// Without a job queue the fill runs at once on this thread and the handle stays in its default
// state. Either way the job may already be deleted on return, so it has to be filled in completely
// beforehand.
JobWaitHandle ScheduleInstancedFill(InstancedFillJob* job)
{
    JobWaitHandle handle;
    if (JobQueueExists())
        ScheduleJob(handle, &RunInstancedFillJob, job, 0);
    else
        RunInstancedFillJob(job);
    return handle;
}

// Undoes the size changes made by PrepareInstanceBuffers. Layouts without constant buffers never
// had their keys rebound, so there is nothing to restore.
void RebindLayoutKeys(GfxDevice& device, const InstancingLayout& layout, const std::vector<ConstantBufferHandle>& current)
{
    if (layout.useConstantBuffers)
        device.BindConstantBuffers(current.data(), layout.bufferKeys.data(), static_cast<int>(current.size()), 0);
}
}  // namespace

FastPropertyName GetBaseInstanceIDName()
{
    static FastPropertyName s_Name("zeruz_BaseInstanceID");
    return s_Name;
}

// ---------------------------------------------------------------------------
// Draws.

void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes,
    const InstanceRecord* records, uint32_t recordCount, const InstancedNodeDrawArgs& args)
{
    const InstanceRecordSlots slots = GetInstanceRecordSlots(layout.builtinMask);
    const uint32_t instanceCount = recordCount / slots.slotsPerInstance;
    // A maximum of 0 or 0xFFFFFFFF gives no usable chunk size, so nothing is drawn.
    if (instanceCount == 0 || layout.maxInstanceCount == 0 || layout.maxInstanceCount == 0xFFFFFFFFu)
        return;
    const RenderNode& firstNode = nodes[records[0].nodeIndex];
    // If the shader takes no matrices per instance, the first node's matrix is set for the whole
    // draw. Otherwise only the winding is set. In both cases the first node speaks for all, so
    // callers should group nodes that agree on it.
    if ((layout.builtinMask & ((1u << kRowObjectToWorld) | (1u << kRowWorldToObject))) == 0)
        SetupObjectMatrix(device, firstNode);
    else
        device.SetFrontFaceFlip((firstNode.transformType & 4) != 0);

    // A run of neighbouring instances with the same geometry inside one chunk. first counts over
    // all instances; base is the run's place within its chunk's buffers.
    struct Batch
    {
        uint32_t first, count, base;
        bool geometryChanged;
    };
    std::vector<Batch> batches;
    uint32_t inChunk = 0;
    for (uint32_t i = 0; i < instanceCount; ++i)
    {
        const InstanceRecord& r = records[static_cast<size_t>(i) * slots.slotsPerInstance];
        const RenderNode& node = nodes[r.nodeIndex];
        bool sameGeometry = false;
        if (!batches.empty())
        {
            const InstanceRecord& previous = records[static_cast<size_t>(i - 1) * slots.slotsPerInstance];
            sameGeometry = nodes[previous.nodeIndex].geometryKey == node.geometryKey && previous.subMesh == r.subMesh;
        }
        // With a maximum of 4 and instances A A A B B B, the batches are A at base 0, one B at
        // base 3, and two B at base 0 of a second chunk. The last one starts because the chunk is
        // full, so its geometry is not marked as changed.
        const bool chunkFull = inChunk == layout.maxInstanceCount;
        if (batches.empty() || !sameGeometry || chunkFull)
        {
            if (chunkFull)
                inChunk = 0;
            batches.push_back(Batch{i, 0, inChunk, batches.empty() || !sameGeometry});
        }
        ++batches.back().count;
        ++inChunk;
    }

    ShaderPropertySheet perDraw(kMemTempAlloc);
    perDraw.SetFloat(GetBaseInstanceIDName(), 0, 0.0f);
    const size_t bufferCount = layout.bufferKeys.size();
    std::vector<void*> memory(bufferCount, nullptr);
    std::vector<ConstantBufferHandle> keys(layout.bufferKeys.begin(), layout.bufferKeys.end());
    std::vector<int> sizes(bufferCount, 0);
    InstancedGeometry geometry;
    bool ready = false;
    for (const Batch& batch : batches)
    {
        // Base 0 occurs exactly at the start of a chunk. Buffers are filled once there for the
        // whole chunk, and later batches draw from the same data at a higher base.
        if (batch.base == 0)
        {
            const uint32_t chunk = std::min(layout.maxInstanceCount, instanceCount - batch.first);
            PrepareInstanceBuffers(layout, device, memory.data(), keys.data(), sizes.data(), chunk);
            InstancedFillJob* job = NewFillJob(layout, memory.data(), 0, chunk);
            job->fromNodes = true;
            // The record pointer is already moved to the chunk's start, which is why the job was
            // created with first = 0.
            job->nodeContext.instances = records + static_cast<size_t>(batch.first) * slots.slotsPerInstance;
            job->nodeContext.instanceRecordCount = chunk * slots.slotsPerInstance;
            job->nodeContext.slots = slots;
            job->nodeContext.nodes = nodes;
            const JobWaitHandle handle = ScheduleInstancedFill(job);
            // Gives the caller the handle so it can keep the nodes and records alive until the
            // fill is done. A fill that ran at once has no handle to pass on.
            if (args.addFillJob != nullptr && !handle.IsNull())
                args.addFillJob(args.fillJobUserData, handle);
            // The job may still be writing, so the fence goes along with the memory to order the
            // upload after the fill.
            device.UpdateConstantBuffers(MakeGfxJobFence(handle), memory.data(), keys.data(), sizes.data(), static_cast<int>(bufferCount));
        }
        const InstanceRecord& r = records[static_cast<size_t>(batch.first) * slots.slotsPerInstance];
        // Bit 0 of the result says the geometry can be drawn. The answer and the geometry are kept
        // for a following batch that was split off only because a chunk was full.
        if (batch.geometryChanged)
            ready = args.prepareGeometry != nullptr &&
                    (args.prepareGeometry(args.geometryUserData, nodes[r.nodeIndex], r.subMesh, geometry) & 1u) != 0;
        // Skips just the draw. The buffers were handled above because other batches of the same
        // chunk may still need them.
        if (!ready)
            continue;
        // The base is passed as a float with a half added, so truncation gives the right whole
        // number despite small rounding errors: base 3 is sent as 3.5.
        perDraw.SetFloat(GetBaseInstanceIDName(), 0, static_cast<float>(batch.base) + 0.5f);
        device.ApplyShaderProperties(perDraw);
        DrawBuffersRange range = geometry.range;
        range.instanceCount = batch.count;
        range.baseInstanceID = batch.base;
        device.DrawBuffersWithIndexBuffer(geometry.indexBuffer, geometry.streams, geometry.streamCount, &range, 1, geometry.declaration);
    }
    RebindLayoutKeys(device, layout, keys);
}

void DrawInstancedFromSheet(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& instanceSheet,
    const ShaderVector4f* shA, const ShaderVector4f* shB, const ShaderVector4f* occlusion, int occlusionChannel,
    const RenderNodeMesh& mesh, int subMesh)
{
    // Set before the checks, so the front-face state is reset even when the call returns without
    // drawing.
    device.SetFrontFaceFlip(false);
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= mesh.subMeshes.size() || layout.maxInstanceCount == 0 ||
        layout.maxInstanceCount == 0xFFFFFFFFu)
        return;
    const MeshSubMeshRecord& record = mesh.subMeshes[static_cast<size_t>(subMesh)];
    DrawBuffersRange range;
    range.topology = record.topology;
    range.firstIndexByte = record.firstIndexByte;
    range.indexCount = record.indexCount;
    range.firstVertex = record.firstVertex;
    range.vertexCount = record.vertexCount;
    const SheetInstancingContext context(&instanceSheet, shA, shB, occlusion, occlusionChannel);

    // The per-draw sheet: values the programs read per draw, and every
    // texture and buffer.
    ShaderPropertySheet perDraw(kMemTempAlloc);
    perDraw.SetFloat(GetBaseInstanceIDName(), 0, 0.0f);
    // Of the float, vector and matrix properties, only those the layout marks as per-draw are
    // copied. Instanced ones reach the shader through the buffers.
    for (int kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
        for (int i = instanceSheet.GetKindBegin(static_cast<ShaderPropertyKind>(kind)); i < instanceSheet.GetKindEnd(static_cast<ShaderPropertyKind>(kind)); ++i)
        {
            const std::pair<int32_t, int32_t>* found = layout.FindKind(instanceSheet.GetName(i).index);
            if (found != nullptr && found->second == kInstancedKindPerDraw)
                perDraw.SetArray(instanceSheet.GetName(i), static_cast<ShaderPropertyKind>(kind), instanceSheet.GetFloatValues(i),
                    std::max(1, instanceSheet.GetArraySize(i)));
        }
    for (int i = instanceSheet.GetKindBegin(kShaderPropTexture); i < instanceSheet.GetKindEnd(kShaderPropTexture); ++i)
        perDraw.CopyTexturePropertyFrom(instanceSheet.GetName(i), instanceSheet);
    for (int i = instanceSheet.GetKindBegin(kShaderPropBuffer); i < instanceSheet.GetKindEnd(kShaderPropBuffer); ++i)
        perDraw.SetBuffer(instanceSheet.GetName(i), instanceSheet.GetBufferHandle(i), 0);
    device.ApplyShaderProperties(perDraw);

    int length = 0;
    // The length of the object-to-world array decides how many instances are drawn. Without that
    // array the length stays 0 and the loop below does not run.
    FindSheetValues(&instanceSheet, GetBuiltinInstancedProperties()[kRowObjectToWorld].arrayName.index, 2, &length, nullptr);
    const uint32_t total = static_cast<uint32_t>(length);
    const size_t bufferCount = layout.bufferKeys.size();
    std::vector<void*> memory(bufferCount, nullptr);
    std::vector<ConstantBufferHandle> keys(layout.bufferKeys.begin(), layout.bufferKeys.end());
    std::vector<int> sizes(bufferCount, 0);
    VertexStreamSource stream;
    stream.buffer = mesh.vertexBuffer;
    stream.stride = mesh.vertexStride;
    // With 1200 matrices and a maximum of 500, the draws have 500, 500 and 200 instances.
    for (uint32_t start = 0; start < total; start += layout.maxInstanceCount)
    {
        const uint32_t chunk = std::min(layout.maxInstanceCount, total - start);
        PrepareInstanceBuffers(layout, device, memory.data(), keys.data(), sizes.data(), chunk);
        // Unlike the node path, start is passed as the first index, because the context still
        // refers to the complete sheet arrays.
        InstancedFillJob* job = NewFillJob(layout, memory.data(), start, chunk);
        // The copy takes its own reference to the sheet. The job reads the arrays directly from
        // it, so the sheet must not be changed until the fill has finished.
        job->sheetContext = context;
        const JobWaitHandle handle = ScheduleInstancedFill(job);
        device.UpdateConstantBuffers(MakeGfxJobFence(handle), memory.data(), keys.data(), sizes.data(), static_cast<int>(bufferCount));
        range.instanceCount = chunk;
        device.DrawBuffersWithIndexBuffer(mesh.indexBuffer, &stream, 1, &range, 1, mesh.declaration);
    }
    RebindLayoutKeys(device, layout, keys);
}

// Fills the layout's constant buffers with default values, without drawing. Returns false, having
// done nothing, for layouts without constant buffers or without a fixed maximum count.
bool FillInstancingDefaults(GfxDevice& device, const InstancingLayout& layout)
{
    if (!layout.useConstantBuffers || layout.maxInstanceCount == 0xFFFFFFFFu)
        return false;
    const size_t bufferCount = layout.bufferKeys.size();
    std::vector<void*> memory(bufferCount, nullptr);
    std::vector<ConstantBufferHandle> keys(layout.bufferKeys.begin(), layout.bufferKeys.end());
    std::vector<int> sizes(bufferCount, 0);
    // Sizes the buffers for the maximum count, although only the first instance is written below.
    PrepareInstanceBuffers(layout, device, memory.data(), keys.data(), sizes.data(), layout.maxInstanceCount);
    const ShaderPropertySheet empty(kMemTempAlloc);
    const SheetInstancingContext context;
    // With an empty material sheet and a context without values, the lookups end at the defaults:
    // ones for occlusion, zeros for the rest, matrices included.
    WriteSheetInstances(layout.entries.data(), static_cast<uint32_t>(layout.entries.size()), layout.groupMask, memory.data(), 0, 1,
        &empty, context);
    // The values were written on this thread just above, so an empty fence is enough.
    device.UpdateConstantBuffers(JobFence(), memory.data(), keys.data(), sizes.data(), static_cast<int>(bufferCount));
    return true;
}
