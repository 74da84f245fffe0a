/*
 * Keeps a list of halo entries and draws the ones a camera sees as small fans in a single draw.
 * RenderHalos has BuildBlocks refresh positions, cull and copy entries into blocks, then runs one
 * job per block to write vertices straight into a dynamic vertex chunk, and draws once the jobs
 * are done. Entries follow transforms through a change callback, which finds the entry again
 * through the installed owner lookup. The manager must exist before that callback has any effect.
 */
#include "Runtime/Camera/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
// Entries hold their transform: one replaced in its slot (a rect transform
// taking a Transform's place) hands the entry the new one.
int s_ReplacementSystems[2] = {-1, -1};
// Set from outside and left alone when the manager is destroyed, so a manager made later uses the
// same lookup.
HaloOwnerLookup s_OwnerLookup = nullptr;

void OnHaloTransformReplaced(const TransformAccess* accesses, unsigned count)
{
    if (s_HaloManager == nullptr || s_OwnerLookup == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        // The slot already holds the new transform here, so the way back to the entry is through
        // its game object: the owner lookup gives the halo identifier, and 0 skips the slot.
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (const int32_t identifier = go != nullptr ? s_OwnerLookup(*go) : 0; identifier != 0)
            s_HaloManager->SetHaloTransform(identifier, t);
    }
}

struct HaloJobsData
{
    const HaloJobBlock* blocks;
    HaloVertex* vertices;
};

// Each job has its own vertex range, so the jobs need no lock. A block spans 64 * 21 = 1344
// vertices; index 2 therefore starts at vertex 2688.
void HaloVertexJob(void* userData, unsigned index)
{
    const HaloJobsData& data = *static_cast<const HaloJobsData*>(userData);
    WriteHaloBlockVertices(data.blocks[index], data.vertices + size_t(index) * kHalosPerJob * kHaloVertexCount);
}

// The offsets 0, 12 and 16 mirror the HaloVertex fields, and must change together with that
// struct.
MeshVertexFormat* HaloVertexFormat()
{
    ChannelInfo channels[kVertexChannelCount];
    channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels[kVertexChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8Color, 4};
    channels[kVertexChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

// Ring order around the centre and the matching texture coordinates.
const float kHaloRing[9][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
// Each coordinate is (ring + 1) / 2, so (-1, 0) becomes (0, 0.5). The ninth point repeats the
// first to close the ring.
const float kHaloRingUV[9][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
}  // namespace

HaloManager* GetHaloManager() { return s_HaloManager; }
void CreateHaloManager()
{
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = new HaloManager();
    RegisterNumberedHierarchySystems("s_HierarchySystemHaloTransformReplacement%d", kHierarchyChangeReplaced, &OnHaloTransformReplaced,
                                     s_ReplacementSystems, 2);
}
void DestroyHaloManager()
{
    // The callback is unregistered before the manager goes, so no replacement is delivered to a
    // deleted one.
    UnregisterHierarchySystems(s_ReplacementSystems, 2);
    delete s_HaloManager;
    s_HaloManager = nullptr;
}
void SetHaloOwnerLookup(HaloOwnerLookup lookup) { s_OwnerLookup = lookup; }

int32_t HaloManager::AddHalo(int ownerKind)
{
    HaloEntry e;
    // Removal keeps the order, so the last entry holds the highest identifier and the new one is
    // unique among the entries held. An identifier can come back: with 1, 2, 3 and 3 removed, the
    // next halo is 3 again. Counting starts at 1 because 0 means no halo.
    e.identifier = m_Entries.empty() ? 1 : m_Entries.back().identifier + 1;
    e.ownerKind = ownerKind;
    m_Entries.push_back(e);
    return e.identifier;
}

// An unknown identifier changes nothing; entries are made by AddHalo alone.
void HaloManager::UpdateHalo(int32_t identifier, Transform* transform, ColorRGBA32 color, int32_t layerMask, int ownerKind, float size)
{
    for (HaloEntry& e : m_Entries)
    {
        if (e.identifier != identifier)
            continue;
        e.color = color;
        e.size = size;
        e.layerMask = layerMask;
        // Must be stored before SetHaloTransform, which picks the replacement system from the
        // entry's owner kind.
        e.ownerKind = ownerKind;
        SetHaloTransform(identifier, transform);
        return;
    }
}

void HaloManager::SetHaloTransform(int32_t identifier, Transform* transform)
{
    for (HaloEntry& e : m_Entries)
    {
        if (e.identifier != identifier)
            continue;
        e.transform = transform;
        // The bit left on a transform the entry no longer follows finds no
        // owner's halo there: it changes nothing.
        const int system = s_ReplacementSystems[e.ownerKind & 1];
        TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
        if (transform != nullptr && d != nullptr && system >= 0)
            d->SetSystemInterested(transform->GetTransformAccess(), system, true);
        return;
    }
}

void HaloManager::RemoveHalo(int32_t identifier)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const HaloEntry& e) { return e.identifier == identifier; }),
                    m_Entries.end());
}

uint32_t HaloManager::BuildBlocks(const Matrix4x4f& viewMatrix, uint32_t cullingMask, const Vector3f& cameraPosition, bool worldSpace,
                                  std::vector<HaloJobBlock>& blocks)
{
    blocks.clear();
    uint32_t vertices = 0;
    const bool linear = IsShaderColorSpaceLinear();
    for (HaloEntry& e : m_Entries)
    {
        // An entry without a transform stays at its last known position.
        if (e.transform != nullptr)
            e.worldPosition = e.transform->GetPosition();
        // View positions are stored in the entry before it is copied, because both the fade and
        // the view-space vertices read them from the copy.
        e.viewPosition = viewMatrix.MultiplyPoint3(e.worldPosition);
        // At least its size in front of the camera, on a layer it sees.
        if (!(e.viewPosition.z <= -e.size) || (uint32_t(e.layerMask) & cullingMask) == 0)
            continue;
        // A new block starts only when the last one is full, so 70 halos make blocks of 64 and 6
        // and 1470 vertices. The index arithmetic in HaloVertexJob depends on this packing.
        if (blocks.empty() || blocks.back().count == kHalosPerJob)
        {
            blocks.emplace_back();
            blocks.back().cameraPosition = cameraPosition;
            blocks.back().worldSpace = worldSpace;
            blocks.back().linearColor = linear;
        }
        HaloJobBlock& b = blocks.back();
        b.entries[b.count++] = e;
        vertices += kHaloVertexCount;
    }
    return vertices;
}

ColorRGBA32 HaloFadeColor(ColorRGBA32 color, float viewZ, float size)
{
    if (viewZ <= -2.0f * size)
        return color;
    // The factor runs from 1 to 256 so that a shift by 8 can replace a division. With size 1 and
    // viewZ -1.5 it is floor(128) + 1 = 129, which turns 255 into 128; at viewZ -1 it is 1, and
    // 255 becomes 0.
    const uint32_t f = uint32_t(std::clamp(std::floor(-255.0f * viewZ / size - 255.0f + 0.5f) + 1.0f, 1.0f, 256.0f));
    uint32_t packed = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
    // Red and blue, then green and alpha, scaled together.
    const uint32_t rb = ((packed & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
    // Two channels sit 16 bits apart, and 255 * 256 still fits in 16 bits, so neither product
    // spills into its neighbour. The mask drops the fraction bits.
    const uint32_t ga = (((packed >> 8) & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
    packed = rb | (ga << 8);
    return ColorRGBA32(uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24));
}

void WriteHaloBlockVertices(const HaloJobBlock& block, HaloVertex* out)
{
    for (uint32_t h = 0; h < block.count; ++h)
    {
        const HaloEntry& e = block.entries[h];
        ColorRGBA32 c = HaloFadeColor(e.color, e.viewPosition.z, e.size);
        // Fading comes first, on the gamma values; the conversion then leaves alpha as it is.
        if (block.linearColor)
        {
            ColorRGBAf f = c.ToColorRGBAf();
            c = ColorRGBA32::FromColorRGBAf(ColorRGBAf(GammaToLinearSpace(f.r), GammaToLinearSpace(f.g), GammaToLinearSpace(f.b), f.a));
        }
        const float a = e.size;
        Vector3f centre, ring[9];
        if (!block.worldSpace)
        {
            const Vector3f& p = e.viewPosition;
            // Raising z moves the centre a third of the size towards the camera, which makes the
            // fan a shallow cone.
            centre = Vector3f(p.x, p.y, p.z + 0.333f * a);
            for (int i = 0; i < 9; ++i)
                ring[i] = Vector3f(p.x + kHaloRing[i][0] * a, p.y + kHaloRing[i][1] * a, p.z);
        }
        else
        {
            const Vector3f& p = e.worldPosition;
            const Vector3f toCamera = block.cameraPosition - p;
            Matrix3x3f basis;
            // No basis can be built when the look direction runs along the up vector, as for a
            // halo straight above the camera; X then serves as up, since a direction can't be
            // parallel to both.
            if (!MatrixFromLookDirection(toCamera, Vector3f(0, 1, 0), &basis))
                MatrixFromLookDirection(toCamera, Vector3f(1, 0, 0), &basis);
            const Vector3f right(basis.Get(0, 0), basis.Get(1, 0), basis.Get(2, 0));
            const Vector3f up(basis.Get(0, 1), basis.Get(1, 1), basis.Get(2, 1));
            const Vector3f forward(basis.Get(0, 2), basis.Get(1, 2), basis.Get(2, 2));
            centre = p - forward * (0.333f * a);
            for (int i = 0; i < 9; ++i)
                ring[i] = p + right * (kHaloRing[i][0] * a) + up * (kHaloRing[i][1] * a);
        }
        HaloVertex* v = out + size_t(h) * kHaloVertexCount;
        const HaloVertex mid{centre.x, centre.y, centre.z, c, 0.5f, 0.5f};
        v[0] = mid;
        for (int i = 0; i < 9; ++i)
        {
            // Going back to the centre before every ring point makes a strip act as a fan:
            // ring[i], centre, ring[i + 1] are the eight real triangles, and those with the centre
            // twice have no area.
            v[1 + 2 * i] = mid;
            v[2 + 2 * i] = HaloVertex{ring[i].x, ring[i].y, ring[i].z, c, kHaloRingUV[i][0], kHaloRingUV[i][1]};
        }
        // The two closing centres, with the next halo's two opening ones, leave only triangles
        // without area between neighbouring halos.
        v[19] = mid;
        v[20] = mid;
    }
}

uint32_t HaloManager::RenderHalos(Material* material, const Matrix4x4f& viewMatrix, uint32_t cullingMask, const Vector3f& cameraPosition,
                                  bool stereo)
{
    if (!HasHalos() || material == nullptr || material->GetPassCount() < 1)
        return 0;
    std::vector<HaloJobBlock> blocks;
    const uint32_t vertexCount = BuildBlocks(viewMatrix, cullingMask, cameraPosition, stereo, blocks);
    if (vertexCount == 0)
        return 0;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // Blocks write at 64-halo strides; only the last one is partial.
    if (!vbo.GetChunk(sizeof(HaloVertex), vertexCount, 0, 0, 1, &vertexData, &indexData))
        return 0;
    HaloJobsData data{blocks.data(), static_cast<HaloVertex*>(vertexData)};
    JobWaitHandle handle;
    ScheduleJobForEach(handle, &HaloVertexJob, &data, unsigned(blocks.size()), nullptr);
    // The jobs read the local data and blocks and write into the chunk, so they must finish before
    // the chunk is released and before this function returns.
    WaitForJobAndClear(handle);
    vbo.ReleaseChunk(vertexCount, 0);

    Matrix4x4f identity;
    identity.SetIdentity();
    DeviceMVPMatricesState saved(device);
    // Without stereo the vertices are already in view space, so the view must be identity. With
    // stereo they are in world space and the device's own view stays in force.
    if (!stereo)
        device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    Shader* shader = material->GetShader();
    // The answer doubles as the mask of vertex channels the declaration is built for; -1 means
    // there is nothing to draw with.
    const int channels = material->SetPass(0, GetDefaultPassContext(), shader != nullptr ? int(shader->GetActiveSubShaderIndex()) : 0);
    if (channels != -1)
        if (MeshVertexFormat* format = HaloVertexFormat())
            vbo.DrawChunk(format->GetVertexDeclaration(device, uint32_t(channels)));
    return vertexCount;
}
