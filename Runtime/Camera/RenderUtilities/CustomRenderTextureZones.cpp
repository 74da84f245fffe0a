/*
 * Turns update zones into parallel shader arrays plus a list of draw batches, and walks texture
 * dependencies. Every drawn zone, whether given, wrapped or the full-texture default, passes
 * through one helper that appends its data and then extends the last batch or opens another.
 * Batches hold only counts, so zones must be consumed in the order they were appended.
 */
#include "Runtime/Camera/RenderUtilities/CustomRenderTextureZones.h"

#include <cmath>

namespace
{
void AddCustomRenderTextureDrawnZone(CustomRenderTextureZoneArrays& out, const float center[3], const float size[3], float rotation,
                                     uint32_t zoneIndex, int pass, bool needSwap, int shaderPass)
{
    out.centers.push_back(ShaderVector4f{center[0], center[1], center[2], 0.0f});
    out.sizesAndRotations.push_back(ShaderVector4f{size[0], size[1], size[2], rotation});
    out.primitiveIDs.push_back(float(zoneIndex));
    // Pass -1 and the texture's own pass are the same draw: with shaderPass 2, neighbouring zones
    // of pass -1 and pass 2 share a batch.
    auto meansShaderPass = [&](int p) { return p == -1 || p == shaderPass; };
    if (!out.batches.empty())
    {
        CustomRenderTextureZoneBatch& last = out.batches.back();
        // A zone that needs a swap opens a new batch, because the swap flag belongs to the batch
        // and not to the single zone.
        if (last.zoneCount < kCustomRenderTextureZonesPerBatch && !needSwap &&
            (pass == last.pass || (meansShaderPass(pass) && meansShaderPass(last.pass))))
        {
            ++last.zoneCount;
            return;
        }
    }
    CustomRenderTextureZoneBatch batch;
    batch.pass = pass;
    batch.zoneCount = 1;
    batch.swapBuffersFirst = needSwap;
    out.batches.push_back(batch);
}
}  // namespace

void BuildCustomRenderTextureZones(const std::vector<CustomRenderTextureUpdateZone>& zones, bool wrap, int space, int width, int height,
                                   int depth, int shaderPass, CustomRenderTextureZoneArrays& out)
{
    out = CustomRenderTextureZoneArrays();
    const bool pixels = space == 1;
    // Without zones the whole texture is updated by one zone: in pixel space, 256 x 128 gives
    // centre (128, 64) and size (256, 128).
    if (zones.empty())
    {
        const float center[3] = {pixels ? width * 0.5f : 0.5f, pixels ? height * 0.5f : 0.5f, pixels ? depth * 0.5f : 0.5f};
        const float size[3] = {pixels ? float(width) : 1.0f, pixels ? float(height) : 1.0f, pixels ? float(depth) : 1.0f};
        AddCustomRenderTextureDrawnZone(out, center, size, 0.0f, 0, -1, false, shaderPass);
        return;
    }
    const float unitX = pixels ? float(width) : 1.0f, unitY = pixels ? float(height) : 1.0f;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& z = zones[i];
        AddCustomRenderTextureDrawnZone(out, z.center, z.size, z.rotation, uint32_t(i), z.passIndex, z.needSwap, shaderPass);
        if (!wrap)
            continue;
        // In pixel space the reach is measured in texture units too, so it
        // compares with the normalised centre.
        const float cx = z.center[0] / unitX, cy = z.center[1] / unitY;
        const float hx = z.size[0] * 0.5f / unitX, hy = z.size[1] * 0.5f / unitY;
        // Half the diagonal bounds the zone at any rotation, so the edge tests can report a
        // crossing the rotated zone does not quite make, but do not miss one. Centre (0.9, 0.5)
        // with size (0.4, 0.2) gives r of about 0.224: 1.124 crosses the right edge, and a copy
        // goes to x = -0.1.
        const float r = std::sqrt(hx * hx + hy * hy);
        const bool right = cx + r > 1.0f, left = cx - r < 0.0f, top = cy + r > 1.0f, bottom = cy - r < 0.0f;
        // A zone over two adjoining edges needs three copies: one across each edge and one at the
        // opposite corner. Only x and y wrap; z stays as given.
        const struct
        {
            bool when;
            float dx, dy;
        } copies[8] = {{right, -unitX, 0},          {left, unitX, 0},           {top, 0, -unitY},          {bottom, 0, unitY},
                       {right && top, -unitX, -unitY}, {right && bottom, -unitX, unitY}, {left && top, unitX, -unitY}, {left && bottom, unitX, unitY}};
        for (const auto& c : copies)
        {
            if (!c.when)
                continue;
            const float moved[3] = {z.center[0] + c.dx, z.center[1] + c.dy, z.center[2]};
            // The copy keeps the original zone's index, so its primitive ID still names the zone
            // it came from.
            AddCustomRenderTextureDrawnZone(out, moved, z.size, z.rotation, uint32_t(i), z.passIndex, z.needSwap, shaderPass);
        }
    }
}

std::set<int32_t> CollectCustomRenderTextureDependencies(int32_t texture,
                                                         const std::function<const std::set<int32_t>*(int32_t)>& dependencies)
{
    std::set<int32_t> found;
    std::vector<int32_t> toVisit = {texture};
    // An id is queued only when it is first inserted, which ends the walk on cycles. If A reads B,
    // and B reads A and C, the result for A is B and C.
    while (!toVisit.empty())
    {
        const int32_t id = toVisit.back();
        toVisit.pop_back();
        const std::set<int32_t>* direct = dependencies(id);
        if (direct == nullptr)
            continue;
        for (int32_t d : *direct)
            if (d != texture && found.insert(d).second)
                toVisit.push_back(d);
    }
    return found;
}
