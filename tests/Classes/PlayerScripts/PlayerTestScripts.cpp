// Game scripts that only the test player carries: they act as a game's
// script would at the points the player binary tests look at.
#include <csignal>
#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerPrefs.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/InstancingLayout.h"

namespace PlayerTests
{
namespace
{
void Say(const char* prefix, const std::string& text)
{
    ZeruzEngine::Debug::Log(rt::NewString((std::string(prefix) + text).c_str()));
}

const char kPrefsPrefix[] = "[PrefsWithoutSave] ";
}  // namespace

// Logs the three preferences it finds at Start, then sets them without
// saving.  With `killOnResume` set, the first resume after a pause changes
// them once more and kills the process, as the system ends a background
// application: only what the pause wrote may survive.
struct PrefsWithoutSave : ZeruzEngine::MonoBehaviour
{
    int32_t killOnResume;

    void Start()
    {
        using ZeruzEngine::PlayerPrefs;
        char line[256];
        std::snprintf(line, sizeof line, "read %d %.9g '%s'", PlayerPrefs::GetInt(rt::NewString("probe int"), -1),
                      static_cast<double>(PlayerPrefs::GetFloat(rt::NewString("probe float"), -1.0f)),
                      rt::ToUtf8(PlayerPrefs::GetString(rt::NewString("probe string"), rt::NewString("none")).Get()).c_str());
        Say(kPrefsPrefix, line);
        PlayerPrefs::SetInt(rt::NewString("probe int"), 42);
        PlayerPrefs::SetFloat(rt::NewString("probe float"), 2.5f);
        PlayerPrefs::SetString(rt::NewString("probe string"), rt::NewString("set without Save"));
        Say(kPrefsPrefix, "set");
    }

    void OnApplicationPause(bool paused)
    {
        Say(kPrefsPrefix, paused ? "paused" : "resumed");
        if (paused || killOnResume == 0)
            return;
        using ZeruzEngine::PlayerPrefs;
        PlayerPrefs::SetInt(rt::NewString("probe int"), 7);
        PlayerPrefs::SetFloat(rt::NewString("probe float"), 0.25f);
        PlayerPrefs::SetString(rt::NewString("probe string"), rt::NewString("after the last sync"));
        Say(kPrefsPrefix, "killed");
        std::fflush(stdout);
        ::raise(SIGKILL);
    }

    ZERUZ_CLASS(PrefsWithoutSave, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "PrefsWithoutSave")
    {
        b.Field("killOnResume", &PrefsWithoutSave::killOnResume, rt::kFieldPublic)
            .Method<&PrefsWithoutSave::Start>("Start")
            .Method<&PrefsWithoutSave::OnApplicationPause>("OnApplicationPause");
    }
};

// Listens to the application's managed events from Start on and logs each
// as it arrives; at Start it says whether the main display is a device's.
struct AppEventsProbe : ZeruzEngine::MonoBehaviour
{
    static void Focus(bool focused) { Say("[AppEvents] ", focused ? "focus true" : "focus false"); }
    static void LowMemory() { Say("[AppEvents] ", "low memory"); }
    static void Quitting() { Say("[AppEvents] ", "quitting"); }

    void Start()
    {
        using ZeruzEngine::Application;
        Application::focusChanged = System::ActionDelegate<bool>::Bind<&AppEventsProbe::Focus>();
        Application::lowMemory = ZeruzEngine::ApplicationLowMemoryCallback::Bind<&AppEventsProbe::LowMemory>();
        Application::quitting = System::ActionDelegate<>::Bind<&AppEventsProbe::Quitting>();
        Say("[AppEvents] ", ZeruzEngine::Display::get_main()->nativeDisplay != nullptr ? "main display of the device" : "placeholder display");
    }

    ZERUZ_CLASS(AppEventsProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "AppEventsProbe")
    {
        b.Method<&AppEventsProbe::Start>("Start");
    }
};

// Throws from Start, which nothing in the script catches.
struct ThrowsInStart : ZeruzEngine::MonoBehaviour
{
    void Start() { rt::RaiseNamed("System", "InvalidOperationException", "thrown by the test script"); }

    ZERUZ_CLASS(ThrowsInStart, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "ThrowsInStart")
    {
        b.Method<&ThrowsInStart::Start>("Start");
    }
};

// Throws the same exception from its first two updates: the first is
// reported at once, the repeat waits in the reporter for the quit's flush.
struct ThrowsInTwoUpdates : ZeruzEngine::MonoBehaviour
{
    int32_t updates = 0;
    void Update()
    {
        if (++updates <= 2)
            rt::RaiseNamed("System", "InvalidOperationException", "thrown twice by the test script");
    }

    ZERUZ_CLASS(ThrowsInTwoUpdates, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "ThrowsInTwoUpdates")
    {
        b.Method<&ThrowsInTwoUpdates::Update>("Update");
    }
};

// Logs the "Horizontal" axis every frame, at 60 frames a second.
struct AxisProbe : ZeruzEngine::MonoBehaviour
{
    void Awake() { ZeruzEngine::Application::set_targetFrameRate(60); }

    void Update()
    {
        char line[64];
        std::snprintf(line, sizeof line, "%.9g", static_cast<double>(ZeruzEngine::Input::GetAxis(rt::NewString("Horizontal"))));
        Say("[AxisProbe] ", line);
    }

    ZERUZ_CLASS(AxisProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "AxisProbe")
    {
        b.Method<&AxisProbe::Awake>("Awake").Method<&AxisProbe::Update>("Update");
    }
};

// Logs the mouse messages its game object receives.
struct MouseProbe : ZeruzEngine::MonoBehaviour
{
    void OnMouseDown() { Say("[MouseProbe] ", "OnMouseDown"); }
    void OnMouseUp() { Say("[MouseProbe] ", "OnMouseUp"); }

    ZERUZ_CLASS(MouseProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "MouseProbe")
    {
        b.Method<&MouseProbe::OnMouseDown>("OnMouseDown").Method<&MouseProbe::OnMouseUp>("OnMouseUp");
    }
};

// On its camera, every frame: a two-unit green square mesh drawn centred at
// (2, 0, 0) for one frame, and after the camera has drawn a red GL quad
// over the viewport's (0.1 .. 0.3, 0.1 .. 0.3) square.  Both use the flat
// unlit colour shader.
struct DrawProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Material> quadMaterial;
    rt::Ref<ZeruzEngine::Material> meshMaterial;
    rt::Ref<ZeruzEngine::Mesh> square;

    void Start()
    {
        using namespace ZeruzEngine;
        Ref<ZeruzEngine::Shader> shader = ZeruzEngine::Shader::Find(rt::NewString("Unlit/Color"));
        if (!shader)
        {
            Say("[DrawProbe] ", "no shader");
            return;
        }
        quadMaterial = rt::New<Material>(shader);
        quadMaterial->SetColor(rt::NewString("_Color"), Color(1, 0, 0, 1));
        meshMaterial = rt::New<Material>(shader);
        meshMaterial->SetColor(rt::NewString("_Color"), Color(0, 1, 0, 1));
        square = rt::New<Mesh>();
        Ref<rt::Array<Vector3>> corners = rt::NewArray<Vector3>(4);
        corners->data()[0] = Vector3(-1, -1, 0);
        corners->data()[1] = Vector3(1, -1, 0);
        corners->data()[2] = Vector3(1, 1, 0);
        corners->data()[3] = Vector3(-1, 1, 0);
        square->set_vertices(corners);
        Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>(6);
        const int32_t order[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i)
            triangles->data()[i] = order[i];
        square->set_triangles(triangles);
        Say("[DrawProbe] ", "ready");
    }

    void Update()
    {
        if (square)
            ZeruzEngine::Graphics::DrawMesh(square, ZeruzEngine::Matrix4x4::Translate(ZeruzEngine::Vector3(2, 0, 0)), meshMaterial, 0);
    }

    void OnPostRender()
    {
        using ZeruzEngine::GL;
        if (!quadMaterial || !quadMaterial->SetPass(0))
            return;
        GL::PushMatrix();
        GL::LoadOrtho();
        GL::Begin(GL::QUADS);
        GL::TexCoord2(0, 0);
        GL::Vertex3(0.1f, 0.1f, 0);
        GL::TexCoord2(1, 0);
        GL::Vertex3(0.3f, 0.1f, 0);
        GL::TexCoord2(1, 1);
        GL::Vertex3(0.3f, 0.3f, 0);
        GL::TexCoord2(0, 1);
        GL::Vertex3(0.1f, 0.3f, 0);
        GL::End();
        GL::PopMatrix();
    }

    ZERUZ_CLASS(DrawProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "DrawProbe")
    {
        b.Field("quadMaterial", &DrawProbe::quadMaterial)
            .Field("meshMaterial", &DrawProbe::meshMaterial)
            .Field("square", &DrawProbe::square)
            .Method<&DrawProbe::Start>("Start")
            .Method<&DrawProbe::Update>("Update")
            .Method<&DrawProbe::OnPostRender>("OnPostRender");
    }
};

// At its tenth frame, schedules its game object's audio source to start
// 0.3 s after the DSP clock's time then, and logs both times with the
// frame's unscaled game time.
struct ScheduledStart : ZeruzEngine::MonoBehaviour
{
    bool scheduled;

    void Update()
    {
        if (scheduled || ZeruzEngine::Time::get_frameCount() < 10)
            return;
        scheduled = true;
        const double now = ZeruzEngine::AudioSettings::get_dspTime();
        const double at = now + 0.3;
        GetComponent<ZeruzEngine::AudioSource>()->PlayScheduled(at);
        char line[128];
        std::snprintf(line, sizeof line, "now %.17g at %.17g unscaledTime %.9g", now, at,
                      static_cast<double>(ZeruzEngine::Time::get_unscaledTime()));
        Say("[ScheduledStart] ", line);
    }

    ZERUZ_CLASS(ScheduledStart, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "ScheduledStart")
    {
        b.Field("scheduled", &ScheduledStart::scheduled)
            .Method<&ScheduledStart::Update>("Update");
    }
};

// Counts the capabilities-ready callbacks from static initialisation on,
// before the engine starts, so a second firing would show.
namespace
{
int s_CapsReadyCount = 0;
void CountCapsReady()
{
    ++s_CapsReadyCount;
}
struct CapsReadyCounter
{
    CapsReadyCounter() { GetGraphicsCapsReadyCallbacks().Register(&CountCapsReady); }
} s_CapsReadyCounter;
}  // namespace

// Prints how often the capabilities were finished and the instancing
// capabilities they gave the device.
struct CapsProbe : ZeruzEngine::MonoBehaviour
{
    void Start()
    {
        const InstancingCaps& caps = GetInstancingCaps();
        char line[256];
        std::snprintf(line, sizeof line, "ready=%d renderer=%d flags=%u maxBufferSize=%u deviceInstanceLimit=%u constantBufferSize=%d",
                      s_CapsReadyCount, GetGfxDevice().GetRenderer(), GetInstancingCapsFlags(), caps.maxBufferSize, caps.deviceInstanceLimit,
                      GetGraphicsCaps().maxConstantBufferSize);
        Say("[CapsProbe] ", line);
    }

    ZERUZ_CLASS(CapsProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "CapsProbe")
    {
        b.Method<&CapsProbe::Start>("Start");
    }
};

// The text, tooltip and image fields the GUI reads a content from.
struct GuiProbeContent : System::Object
{
    rt::Ref<System::String> m_Text;
    rt::Ref<System::String> m_Tooltip;
    rt::Ref<ZeruzEngine::Texture2D> m_Image;
    ZERUZ_CLASS(GuiProbeContent, System::Object, "Game.dll", "PlayerTests", "GuiProbeContent")
    {
        b.Field("m_Text", &GuiProbeContent::m_Text).Field("m_Tooltip", &GuiProbeContent::m_Tooltip).Field("m_Image", &GuiProbeContent::m_Image);
    }
};

// A 16 x 16 background, red in its 4-texel border and green inside, and a
// style that nine-slices it with a white centred label inside an 8-pixel
// padding.
rt::Ref<ZeruzEngine::GUIStyle> MakeBorderedStyle(rt::Ref<ZeruzEngine::Texture2D>& background)
{
    using namespace ZeruzEngine;
    background = rt::New<Texture2D>(16, 16, 4, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            background->SetPixel(x, y, border ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1));
        }
    background->set_filterMode(0);
    background->Apply();
    rt::Ref<GUIStyle> style = rt::New<GUIStyle>();
    style->m_Ptr = style->Internal_Create();
    rt::Ref<GUIStyleState> normal = rt::New<GUIStyleState>();
    normal->m_Ptr = style->GetStyleStatePtr(0);
    normal->set_background(background.Get());
    Color white(1, 1, 1, 1);
    normal->set_textColor_Injected(&white);
    int32_t border[4] = {4, 4, 4, 4}, padding[4] = {8, 8, 8, 8};
    style->AssignRectOffset(0, border);
    style->AssignRectOffset(2, padding);
    style->set_alignment(4);
    return style;
}

// Draws a labelled box in every "OnGUI" through the GUI style's engine
// calls: a 16 x 16 background, red in its 4-texel border and green inside,
// nine-sliced over (40, 30, 200, 80), and the white label "Zeruz" centred
// inside an 8-pixel padding.
struct GuiProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> background;
    rt::Ref<ZeruzEngine::GUIStyle> style;
    rt::Ref<GuiProbeContent> label;
    int32_t drawn;

    void Start()
    {
        style = MakeBorderedStyle(background);
        label = rt::New<GuiProbeContent>();
        label->m_Text = rt::NewString("Zeruz");
        Say("[GuiProbe] ", "ready");
    }

    void OnGUI()
    {
        if (!style)
            return;
        ZeruzEngine::Rect none(0, 0, 0, 0), box(40, 30, 200, 80);
        const int32_t id = ZeruzEngine::GUIUtility::GetControlID_Injected(1, 2, &none);
        style->Internal_Draw2_Injected(&box, label.Get(), id, 0);
        if (drawn++ == 0)
            Say("[GuiProbe] ", "drawn");
    }

    void OnDestroy()
    {
        if (style && style->m_Ptr != nullptr)
        {
            ZeruzEngine::GUIStyle::Internal_Destroy(style->m_Ptr);
            style->m_Ptr = nullptr;
        }
    }

    ZERUZ_CLASS(GuiProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "GuiProbe")
    {
        b.Field("drawn", &GuiProbe::drawn)
            .Method<&GuiProbe::Start>("Start")
            .Method<&GuiProbe::OnGUI>("OnGUI")
            .Method<&GuiProbe::OnDestroy>("OnDestroy");
    }
};

// A GUI button over (40, 30, 200, 80) in the bordered style: every input
// event its "OnGUI" sees is logged by type before the button runs, and
// each time the button fires.
struct GuiButtonProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> background;
    rt::Ref<ZeruzEngine::GUIStyle> style;

    void Start() { style = MakeBorderedStyle(background); }

    void OnGUI()
    {
        using namespace ZeruzEngine;
        if (!style)
            return;
        const int32_t type = Event::get_current()->get_type();
        if (type == Event::kMouseDown || type == Event::kMouseUp)
            Say("[GuiButtonProbe] ", type == Event::kMouseDown ? "MouseDown" : "MouseUp");
        if (GUI::Button(Rect(40, 30, 200, 80), GUIContent::TempText(rt::NewString("Press")), style))
            Say("[GuiButtonProbe] ", "fired");
    }

    void OnDestroy()
    {
        if (style && style->m_Ptr != nullptr)
        {
            ZeruzEngine::GUIStyle::Internal_Destroy(style->m_Ptr);
            style->m_Ptr = nullptr;
        }
    }

    ZERUZ_CLASS(GuiButtonProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "GuiButtonProbe")
    {
        b.Method<&GuiButtonProbe::Start>("Start").Method<&GuiButtonProbe::OnGUI>("OnGUI").Method<&GuiButtonProbe::OnDestroy>("OnDestroy");
    }
};

// A full-screen GUI texture: 2 x 2 texels, point filtered, red and green
// over blue and white (the bottom row first, as textures store it).
struct GuiTextureProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> image;

    void Start()
    {
        using namespace ZeruzEngine;
        image = rt::New<Texture2D>(2, 2, 4, false);
        image->SetPixel(0, 0, Color(0, 0, 1, 1));
        image->SetPixel(1, 0, Color(1, 1, 1, 1));
        image->SetPixel(0, 1, Color(1, 0, 0, 1));
        image->SetPixel(1, 1, Color(0, 1, 0, 1));
        image->set_filterMode(0);
        image->Apply();
    }

    void OnGUI()
    {
        using namespace ZeruzEngine;
        if (image)
            GUI::DrawTexture(Rect(0, 0, static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height())), image);
    }

    ZERUZ_CLASS(GuiTextureProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "GuiTextureProbe")
    {
        b.Method<&GuiTextureProbe::Start>("Start").Method<&GuiTextureProbe::OnGUI>("OnGUI");
    }
};

// Two layout buttons 40 points high in the bordered style, stacked in an
// area at (40, 30) 200 points wide.
struct GuiLayoutProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> background;
    rt::Ref<ZeruzEngine::GUIStyle> style;
    rt::Ref<ZeruzEngine::LayoutOptions> height;

    void Start()
    {
        style = MakeBorderedStyle(background);
        height = rt::NewArray<rt::Ref<ZeruzEngine::LayoutOption>>(1);
        (*height)[0] = ZeruzEngine::LayoutOption::Height(40);
    }

    void OnGUI()
    {
        using namespace ZeruzEngine;
        if (!style)
            return;
        GUILayout::BeginArea(Rect(40, 30, 200, 200));
        for (const char* text : {"One", "Two"})
            if (GUILayout::Button(GUIContent::TempText(rt::NewString(text)), style, height.Get()))
                Say("[GuiLayoutProbe] ", text);
        GUILayout::EndArea();
    }

    void OnDestroy()
    {
        if (style && style->m_Ptr != nullptr)
        {
            ZeruzEngine::GUIStyle::Internal_Destroy(style->m_Ptr);
            style->m_Ptr = nullptr;
        }
    }

    ZERUZ_CLASS(GuiLayoutProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "GuiLayoutProbe")
    {
        b.Method<&GuiLayoutProbe::Start>("Start").Method<&GuiLayoutProbe::OnGUI>("OnGUI").Method<&GuiLayoutProbe::OnDestroy>("OnDestroy");
    }
};
// A layout window in the default skin, its layout sizing it: three buttons
// 184 by 30 points each, the window placed at (40, 30); every press and
// release the window's contents see is logged by type (windows take input
// ahead of their owner), and each button that fires.
struct GuiSkinProbe : ZeruzEngine::MonoBehaviour
{
    static rt::Ref<ZeruzEngine::LayoutOptions> s_Size;
    rt::Ref<ZeruzEngine::WindowFunction> contents;

    static void Contents(int32_t)
    {
        using namespace ZeruzEngine;
        const int32_t type = Event::get_current()->get_type();
        if (type == Event::kMouseDown || type == Event::kMouseUp)
            Say("[GuiSkinProbe] ", type == Event::kMouseDown ? "MouseDown" : "MouseUp");
        for (const char* text : {"One", "Two", "Three"})
            if (GUILayout::Button(rt::NewString(text), s_Size.Get()))
                Say("[GuiSkinProbe] ", text);
    }

    void Start()
    {
        s_Size = rt::NewArray<rt::Ref<ZeruzEngine::LayoutOption>>(2);
        (*s_Size)[0] = ZeruzEngine::LayoutOption::Width(184);
        (*s_Size)[1] = ZeruzEngine::LayoutOption::Height(30);
        contents = rt::New<ZeruzEngine::WindowFunction>();
        contents->m_Function = &Contents;
    }

    void OnGUI()
    {
        using namespace ZeruzEngine;
        if (!contents)
            return;
        GUILayout::Window(5, Rect(40, 30, 200, 200), contents, rt::NewString("Skin"));
    }

    ZERUZ_CLASS(GuiSkinProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "GuiSkinProbe")
    {
        b.Method<&GuiSkinProbe::Start>("Start").Method<&GuiSkinProbe::OnGUI>("OnGUI");
    }
};
rt::Ref<ZeruzEngine::LayoutOptions> GuiSkinProbe::s_Size;

// Loads the prefab at `kPath` by name and places a copy of it on the update
// `kSpawnOnUpdate`, touching nothing else of it: its renderer's material is
// first read from its file when the copy is drawn.
struct PrefabSpawnProbe : ZeruzEngine::MonoBehaviour
{
    static constexpr const char* kPath = "prefabs/probe/box";
    static constexpr int32_t kSpawnOnUpdate = 10;
    int32_t updates;

    void Update()
    {
        using namespace ZeruzEngine;
        if (++updates != kSpawnOnUpdate)
            return;
        Ref<GameObject> prefab = Resources::Load<GameObject>(rt::NewString(kPath));
        if (!prefab)
        {
            Say("[PrefabSpawnProbe] ", "no prefab");
            return;
        }
        Ref<GameObject> copy = Object::Instantiate<GameObject>(prefab.Get());
        Say("[PrefabSpawnProbe] ", copy ? "spawned" : "not spawned");
    }
    ZERUZ_CLASS(PrefabSpawnProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "PrefabSpawnProbe")
    {
        b.Field("updates", &PrefabSpawnProbe::updates, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&PrefabSpawnProbe::Update>("Update");
    }
};

// Loads the text prefab at `kPath` by name without placing it and logs the
// shader its renderer's shared material answers: twice, then once more
// after the text mesh's font has handed out its own material.  A material
// read from its file must answer its own shader from the first call.  Then
// the vertex counts of the box prefab's shared mesh and of its own copy.
struct PrefabShaderProbe : ZeruzEngine::MonoBehaviour
{
    static constexpr const char* kPath = "prefabs/probe/caption";
    static constexpr const char* kBoxPath = "prefabs/probe/box";

    static std::string ShaderName(rt::Ref<ZeruzEngine::Material> material)
    {
        if (!material)
            return "no material";
        rt::Ref<ZeruzEngine::Shader> shader = material->get_shader();
        return shader ? rt::ToUtf8(shader->get_name().Get()) : std::string("no shader");
    }

    void Start()
    {
        using namespace ZeruzEngine;
        Ref<GameObject> prefab = Resources::Load<GameObject>(rt::NewString(kPath));
        if (!prefab)
        {
            Say("[PrefabShaderProbe] ", "no prefab");
            return;
        }
        Ref<Renderer> renderer = prefab->GetComponent<Renderer>();
        Ref<TextMesh> mesh = prefab->GetComponent<TextMesh>();
        if (!renderer || !mesh)
        {
            Say("[PrefabShaderProbe] ", "no renderer or text mesh");
            return;
        }
        Ref<Material> material = renderer->get_sharedMaterial();
        Say("[PrefabShaderProbe] first ", ShaderName(material));
        Say("[PrefabShaderProbe] second ", ShaderName(material));
        Ref<Font> font = mesh->get_font();
        Say("[PrefabShaderProbe] font material ", font ? ShaderName(font->get_material()) : std::string("no font"));
        Say("[PrefabShaderProbe] after the font ", ShaderName(material));
        Ref<GameObject> box = Resources::Load<GameObject>(rt::NewString(kBoxPath));
        Ref<MeshFilter> filter = box ? box->GetComponent<MeshFilter>() : Ref<MeshFilter>();
        if (!filter)
            return;
        Ref<Mesh> shared = filter->get_sharedMesh();
        Say("[PrefabShaderProbe] shared mesh vertices ", shared ? std::to_string(shared->get_vertexCount()) : std::string("none"));
        Ref<Mesh> own = filter->get_mesh();
        Say("[PrefabShaderProbe] own mesh vertices ", own ? std::to_string(own->get_vertexCount()) : std::string("none"));
    }
    ZERUZ_CLASS(PrefabShaderProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "PrefabShaderProbe")
    {
        b.Method<&PrefabShaderProbe::Start>("Start");
    }
};
}  // namespace PlayerTests

ZERUZ_REGISTER(PlayerTests::GuiLayoutProbe)
ZERUZ_REGISTER(PlayerTests::GuiSkinProbe)
ZERUZ_REGISTER(PlayerTests::GuiButtonProbe)
ZERUZ_REGISTER(PlayerTests::GuiTextureProbe)
ZERUZ_REGISTER(PlayerTests::GuiProbeContent)
ZERUZ_REGISTER(PlayerTests::GuiProbe)
ZERUZ_REGISTER(PlayerTests::ScheduledStart)
ZERUZ_REGISTER(PlayerTests::DrawProbe)
ZERUZ_REGISTER(PlayerTests::CapsProbe)
ZERUZ_REGISTER(PlayerTests::MouseProbe)
ZERUZ_REGISTER(PlayerTests::PrefsWithoutSave)
ZERUZ_REGISTER(PlayerTests::AppEventsProbe)
ZERUZ_REGISTER(PlayerTests::ThrowsInStart)
ZERUZ_REGISTER(PlayerTests::ThrowsInTwoUpdates)
ZERUZ_REGISTER(PlayerTests::AxisProbe)
ZERUZ_REGISTER(PlayerTests::PrefabSpawnProbe)
ZERUZ_REGISTER(PlayerTests::PrefabShaderProbe)
