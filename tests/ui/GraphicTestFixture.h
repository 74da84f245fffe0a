// The fixture of the UI graphics tests: a 200 x 200 screen, overlay
// canvases over it and quad graphics on them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "tests/ui/GraphicTestScripts.h"

// A 200 x 200 screen while on (GraphicTestScreen.cpp).
void UIGraphicsInstallTestScreen(bool on);

namespace uitest
{
using behaviourtest::AddScript;
using behaviourtest::ClearEvents;
using behaviourtest::Events;
using behaviourtest::Frame;
using behaviourtest::Joined;
using behaviourtest::LogCapture;
namespace ZE = ZeruzEngine;

constexpr int kScreen = 200;

// Writes the script's serialized fields and reads them back into it through
// the reader stored data is loaded with.
template<class T>
void ReloadSerializedFields(T* script)
{
    const ScriptingObjectPtr instance = static_cast<System::Object*>(script);
    std::vector<uint8_t> bytes;
    MemoryCacheWriter out(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(out);
    TransferScriptingObject(writer, instance, rt::ClassOf<T>(), nullptr);
    writer.GetCachedWriter().CompleteWriting();
    ASSERT_FALSE(bytes.empty());
    MemoryCacheReader in(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(in, 0, bytes.size());
    TransferScriptingObject(reader, instance, rt::ClassOf<T>(), nullptr);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}

class UIGraphics : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
        ClearEvents();
        Probes().clear();
        ClipperActions().clear();
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) { w = h = kScreen; });
        UIGraphicsInstallTestScreen(true);
    }
    void TearDown() override
    {
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
        Frame();
        Probes().clear();
        UI::SetCanvasDisplaySizeQuery(nullptr);
        UIGraphicsInstallTestScreen(false);
    }
    GameObject* Make(const char* name, GameObject* parent, const std::vector<const char*>& components)
    {
        std::vector<const char*> all{"RectTransform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        if (parent != nullptr)
        {
            go->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
            // Placed by its parent, not where it was made.
            RectOf(go)->set_anchoredPosition(ZE::Vector2(0, 0));
        }
        return go;
    }
    static Ref<ZE::RectTransform> RectOf(GameObject* go) { return Wrap<ZE::RectTransform>(go->QueryComponent<::Transform>()); }
    // An overlay canvas filling the 200 x 200 screen.
    GameObject* MakeCanvas(const char* name = "Canvas")
    {
        GameObject* go = Make(name, nullptr, {"Canvas"});
        go->QueryComponent<UI::Canvas>()->SetRenderMode(0);
        UI::Canvas::UpdateCanvasRectTransform(go->QueryComponent<UI::Canvas>(), true);
        Frame();
        return go;
    }
    // A quad graphic of the size at the offset from its parent's centre.
    QuadGraphic* MakeQuad(const char* name, GameObject* parent, float w, float h, float x = 0, float y = 0, GameObject** out = nullptr)
    {
        GameObject* go = Make(name, parent, {"CanvasRenderer"});
        Ref<ZE::RectTransform> rect = RectOf(go);
        rect->set_sizeDelta(ZE::Vector2(w, h));
        rect->set_anchoredPosition(ZE::Vector2(x, y));
        if (out != nullptr)
            *out = go;
        return Managed<QuadGraphic>(AddScript(*go, rt::ClassOf<QuadGraphic>()));
    }
    static ZE::Canvas* CanvasOf(GameObject* go) { return Wrap<ZE::Canvas>(go->QueryComponent<UI::Canvas>()); }
    static CanvasRebuildRegistry* Registry() { return CanvasRebuildRegistry::Instance(); }
};
}  // namespace uitest
