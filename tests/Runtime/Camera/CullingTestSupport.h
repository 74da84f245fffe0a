// Renderers for the renderer-scene, culling-stage and render-node tests: a
// small BaseRenderer that keeps its own layer and bounds, records the
// visibility it is told, fills plain nodes, and re-registers with a scene as
// Renderer does.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Logging/LogAssert.h"

namespace culltest
{
// Registration has two halves: wantInScene holds the wish and m_SceneHandle the fact, where a
// negative handle means unregistered. UpdateSceneRegistration brings the second in line with the
// first. The scene and the sheets are borrowed pointers, so the test that sets them keeps them
// alive.
class SceneTestRenderer : public BaseRenderer
{
public:
    explicit SceneTestRenderer(int type = kRendererBillboard, uint32_t layer = 0, int32_t id = 0) : BaseRenderer(type), m_Layer(layer), m_ID(id) {}

    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override
    {
        // Refused before the queue is touched, so the node at context.nodeIndex keeps whatever it
        // held.
        if (!drawable)
            return -1;
        RenderNode& node = queue.nodes[context.nodeIndex];
        // The fill comes first and the ID after it, so that m_ID is the value left in the node.
        FillRenderNode(node, context.lodFade);
        node.instanceID = m_ID;
        if (context.pageList != nullptr)
            FillRenderNodeProperties(sheets.data(), static_cast<uint32_t>(sheets.size()), *context.pageList, node);
        return static_cast<int>(context.nodeIndex);
    }
    uint32_t GetLayer() const override { return m_Layer; }
    // The material count follows the sheets: a test adds a material slot by pushing a sheet.
    uint32_t GetMaterialCount() const override { return static_cast<uint32_t>(sheets.size()); }
    int32_t GetMaterialID(uint32_t) const override { return 0; }
    void BecameVisible() override { ++becameVisible; }
    void BecameInvisible() override { ++becameInvisible; }
    void UpdateSceneRegistration() override
    {
        if (scene == nullptr)
            return;
        // Checking the handle as well as the wish makes repeated calls harmless: a second Join on
        // the same scene adds no second entry.
        if (wantInScene && m_SceneHandle < 0)
            m_SceneHandle = scene->AddRenderer(this);
        else if (!wantInScene && m_SceneHandle >= 0)
        {
            // The handle has to be handed back before it is reset, or RemoveRenderer would be
            // given -1.
            scene->RemoveRenderer(m_SceneHandle);
            m_SceneHandle = -1;
        }
    }
    // Joins or leaves the scene as Renderer::AddToScene and RemoveFromScene do.
    void Join(RendererScene& s)
    {
        // Set before the update, which returns at once while scene is null.
        scene = &s;
        wantInScene = true;
        UpdateSceneRegistration();
    }
    void Leave()
    {
        // The scene pointer stays set, so raising wantInScene again and updating is enough to
        // rejoin.
        wantInScene = false;
        UpdateSceneRegistration();
    }
    int32_t GetID() const { return m_ID; }
    void SetCastShadowsBits(int mode) { SetCastShadows(mode); }

    RendererScene* scene = nullptr;
    bool wantInScene = false;
    bool drawable = true;
    int becameVisible = 0;
    int becameInvisible = 0;
    std::vector<const ShaderPropertySheet*> sheets;

private:
    uint32_t m_Layer;
    int32_t m_ID;
};

// Parameters that keep boxes meeting the axis box [lo, hi], all layers,
// the default scene mask.
inline void SetBoxCulling(CullingParameters& p, const Vector3f& lo, const Vector3f& hi)
{
    // Starts from a fresh object so that nothing from an earlier use of p survives.
    p = CullingParameters();
    const Vector3f normals[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    // Even planes pass through lo with a positive normal, odd ones through hi with a negative one.
    // For lo.x = -1 and hi.x = 1, plane 0 bounds x from below at -1 and plane 1 from above at 1.
    for (int i = 0; i < 6; ++i)
        p.cullingPlanes[i].SetNormalAndPosition(normals[i], (i & 1) == 0 ? lo : hi);
    p.cullingPlaneCount = 6;
    p.cullingMask = ~0u;
    p.sceneMask = kDefaultSceneCullingMask;
    p.layerCull = kLayerCullNone;
}

// The messages logged while it lives.
class LogCapture
{
public:
    // The list exists before the callback can fire. It hangs on one static pointer, so captures
    // must not overlap or nest.
    LogCapture()
    {
        Lines() = new std::vector<std::string>();
        SetLogEntryCallback(&Capture);
    }
    ~LogCapture()
    {
        // Unhooked first, so that no message arrives while the list is being deleted.
        SetLogEntryCallback(nullptr);
        delete Lines();
        Lines() = nullptr;
    }
    // Counts whole-message matches, repeats included; a message that merely contains the text does
    // not count.
    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const std::string& l : *Lines())
            n += l == message;
        return n;
    }

private:
    // Returns a reference to the pointer itself, which lets the constructor and destructor assign
    // through it.
    static std::vector<std::string>*& Lines()
    {
        static std::vector<std::string>* s_Lines = nullptr;
        return s_Lines;
    }
    static bool Capture(const LogEntry& entry)
    {
        if (Lines() != nullptr)
            Lines()->push_back(entry.message);
        return false;
    }
};
} // namespace culltest
