// The canvas component tests' environment and fixture: the object model
// with transforms, cameras, meshes, materials and the three canvas classes
// over the null device; UI hierarchies built in code and one canvas frame
// run on the main thread.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "tests/Runtime/UI/CanvasBuildTestSupport.h"

// Brings the engine up once with a display of fixed size and gives each canvas test a fresh quad,
// a material and helpers for building UI hierarchies. Make records the objects it creates by
// instance ID, and TearDown destroys those still alive. Setters on canvases, groups and renderers
// mostly leave dirty flags behind; Frame runs the canvas update that turns them into instruction
// lists and batches. Tests therefore alternate between changing objects, calling Frame and reading
// the result.
void RegisterRenderTextureClass();
void RegisterGraphicsSettingsClass();

namespace canvastest
{
class ComponentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMeshClass();
        RegisterShaderRuntime();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        // The canvas classes, like the other types, have to be registered before
        // InitializeObjectModel.
        UI::RegisterUIClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
        // Ignores the display index, so every display reports 800 by 600 and canvas sizes come out
        // the same on any machine.
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) {
            w = 800;
            h = 600;
        });
    }
    void TearDown() override
    {
        UI::SetCanvasDisplaySizeQuery(nullptr);
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDeviceNull* m_Device = nullptr;
};

class CanvasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Quad = canvasbuildtest::MakeQuadMesh(1);
        m_Material = Material::CreateMaterial(nullptr, 0);
    }
    void TearDown() override
    {
        // Newest first, so that children usually go before their parents. IDs are kept instead of
        // pointers because an object may be gone already, destroyed by the test or along with its
        // parent; IDToPointer then gives null and it is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // The material and mesh go last, after the renderers that were using them.
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Quad);
    }
    // Each object starts with a RectTransform, which canvas sizing and parenting rely on. The
    // parent is set after the components exist, so they see a change of parent instead of starting
    // out under it.
    GameObject* Make(const char* name, GameObject* parent, const std::vector<const char*>& components)
    {
        std::vector<const char*> all{"RectTransform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        m_Objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        return go;
    }
    UI::Canvas* CanvasOf(GameObject* go) { return go->QueryComponent<UI::Canvas>(); }
    UI::CanvasRenderer* RendererOf(GameObject* go) { return go->QueryComponent<UI::CanvasRenderer>(); }
    // A renderer drawing the unit quad with the fixture's material.
    GameObject* Element(const char* name, GameObject* parent)
    {
        GameObject* go = Make(name, parent, {"CanvasRenderer"});
        UI::CanvasRenderer* r = RendererOf(go);
        r->SetMesh(m_Quad);
        // SetMaterial refuses an index outside the material count, so the count comes first.
        r->SetMaterialCount(1);
        r->SetMaterial(m_Material, 0);
        return go;
    }
    // Batch work may still be under way when this returns, so tests call WaitForCanvasBuild or
    // CompleteCanvasGeometry before they read the geometry.
    void Frame() { UI::GetCanvasManager().UpdateCanvases(); }

    Mesh* m_Quad = nullptr;
    Material* m_Material = nullptr;
    std::vector<int32_t> m_Objects;
};
} // namespace canvastest
