/*
 * Start takes the services in turn and writes a log line for each group of results, mostly as 0 or
 * 1 flags, so a wrong answer shows in the log instead of stopping the run. Some steps feed later
 * ones: the ramp texture gives a curve, the curve gives a tint, and the tint colours the material
 * of the quad drawn by the script's own object. Update then writes one line of frame times per
 * call. The two share m_iMetricsSeen, which Start must fill before Update first asks whether the
 * metrics have changed.
 */
#include "game/demo/DemoServices.h"

#include <cstdarg>
#include <cstdio>

#include "game/demo/DemoLog.h"
#include "game/flow/FrameTime.h"
#include "game/flow/SoundChannelManager.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameServices.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The format attribute makes the compiler check the arguments against the format string: parameter
// 1 is the format and the values start at parameter 2.
__attribute__((format(printf, 1, 2))) void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DemoLogV(kServicesLogPrefix, format, args);
    va_end(args);
}

// Builds a texture four texels wide and one high, a texel for each row of kRamp. Apply comes after
// SetPixels32 so that it covers the texels just written.
Ref<Z::Texture2D> MakeRampTexture()
{
    Ref<Z::Texture2D> texture = rt::New<Z::Texture2D>(4, 1, 4, false, true);
    Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*pixels)[i] = Z::Color32(DemoServices::kRamp[i][0], DemoServices::kRamp[i][1], DemoServices::kRamp[i][2], DemoServices::kRamp[i][3]);
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}
}  // namespace

void DemoServices::Start()
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // Remembers the change count as it stands before the line below, so Update reports only
    // changes made after these values were logged.
    m_iMetricsSeen = m->GetChangeCount();
    Log("metrics screen=%dx%d view=%dx%d ui=%.9g aspect=%.9g stretch=%.9g refhalf=%.9g,%d,%d letterbox=%.9g offered=%d", m->GetScreenWidth(),
        m->GetScreenHeight(), m->GetViewWidth(), m->GetViewHeight(), static_cast<double>(m->GetUiScale()),
        static_cast<double>(m->GetAspectFactor()), static_cast<double>(m->GetHeightStretch()), static_cast<double>(m->GetRefHalfHeight()),
        m->GetRefHalfWidth(), m->GetRefHalfHeightInt(), static_cast<double>(m->GetLetterboxOffset()), m->GetResolutionCount());

    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    // The root is looked up on both sides of Init, and kept=1 says both lookups gave the same
    // object, so Init did not replace it. Read it together with root=1, since two empty lookups
    // also compare equal.
    Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString(SceneUtil::kRootName));
    factory->Init();
    Ref<Z::GameObject> again = Z::GameObject::Find(rt::NewString(SceneUtil::kRootName));
    Log("factory root=%d kept=%d tracker=%d channels=%d", root == nullptr ? 0 : 1, root.Get() == again.Get() ? 1 : 0,
        factory->GetAnimatorStates() == nullptr ? 0 : 1, factory->GetSoundChannels() == nullptr ? 0 : 1);

    // The sound channels' voices are real objects with a source each, kept
    // under their own root; a channel for an undefined sound stays empty.
    Ref<SoundChannelManager> channels = factory->GetSoundChannels();
    Ref<Z::GameObject> soundRoot = Z::GameObject::Find(rt::NewString(SoundChannelManager::kRootName));
    int32_t sources = 0;
    // The null test sits in the loop condition, so a missing sound root leaves the count at 0. The
    // count of children is read again on each pass.
    for (int32_t i = 0; soundRoot != nullptr && i < soundRoot->get_transform()->get_childCount(); ++i)
        sources += soundRoot->get_transform()->GetChild(i)->get_gameObject()->GetComponent<Z::AudioSource>() == nullptr ? 0 : 1;
    // The channel is added after the sources are counted but before voices and children are read,
    // so a voice made for the undefined sound would raise those two and leave sources as it was.
    const int32_t undefined = channels->AddChannelForSound(kUndefinedSound);
    Log("sound voices=%d sources=%d undefined=%d children=%d", channels->m_hVoices->get_Count(), sources, undefined,
        soundRoot == nullptr ? 0 : soundRoot->get_transform()->get_childCount());

    Ref<Z::Texture2D> ramp = MakeRampTexture();
    Ref<CurveRGBA> cached = factory->GetRampCurve(ramp, 0, 0);
    // The curve is held in a variable while a second one is requested below, so both are alive
    // when their pointers are compared and a different address really means a different curve.
    Ref<CurveRGBA> part = factory->GetRampCurve(ramp, 1, 2);
    const Z::Color tint = cached->Evaluate(kTintTime);
    // Asks for each curve a second time: same=1 means the whole ramp came back as the same object,
    // and fresh=1 means the 1, 2 request made a new one.
    Log("ramp same=%d fresh=%d keys=%d,%d tint=%.4f,%.4f,%.4f,%.4f", factory->GetRampCurve(ramp, 0, 0).Get() == cached.Get() ? 1 : 0,
        factory->GetRampCurve(ramp, 1, 2).Get() == part.Get() ? 0 : 1, cached->m_hR->get_length(), part->m_hR->get_length(),
        static_cast<double>(tint.r), static_cast<double>(tint.g), static_cast<double>(tint.b), static_cast<double>(tint.a));

    Ref<Z::Material> material = ObjectFactory::CreateMaterial(rt::NewString(kShaderName));
    // Asks for a shader name that should not be found; missing=1 reports that the factory answered
    // with null.
    Ref<Z::Material> missing = ObjectFactory::CreateMaterial(rt::NewString("Demo/NoSuchShader"));
    Log("material found=%d missing=%d", material == nullptr ? 0 : 1, missing == nullptr ? 1 : 0);

    // The quad is the factory's glyph quad of a glyph two units square.
    Z::CharacterInfo glyph;
    // The rectangle starts at the top left and has a negative height: x runs from -1 to -1 + 2 =
    // 1, and y from 1 down to 1 - 2 = -1.
    glyph.vert = Z::Rect(-float(kHalfSize), float(kHalfSize), 2.0f * kHalfSize, -2.0f * kHalfSize);
    glyph.uv = Z::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    Ref<Z::Mesh> mesh = factory->CreateGlyphMesh(glyph, 0.0f, 0.0f);
    mesh->RecalculateBounds();
    // The script's object must already carry a MeshFilter and a MeshRenderer, as neither is added
    // here.
    GetComponent<Z::MeshFilter>()->set_sharedMesh(mesh);
    material->set_color(tint);
    GetComponent<Z::MeshRenderer>()->set_sharedMaterial(material);

    Ref<Z::GameObject> boxObject = rt::New<Z::GameObject>(rt::NewString("Services Box"));
    boxObject->get_transform()->set_position(Z::Vector3(kBoxX, 0.0f, 0.0f));
    Ref<Z::BoxCollider> box = boxObject->AddComponent<Z::BoxCollider>();
    // With its centre at x = 3 and unit size, the box ends at x = 3.5 and z = -0.5. The first
    // point lies on both faces and tests that the border counts as inside; the second, at x =
    // 3.51, is just past it, so the expected line is face=1 outside=0.
    Log("box face=%d outside=%d", ObjectFactory::IsPointInBox(box, Z::Vector3(kBoxX + 0.5f, 0.25f, -0.5f)) ? 1 : 0,
        ObjectFactory::IsPointInBox(box, Z::Vector3(kBoxX + 0.51f, 0.0f, 0.0f)) ? 1 : 0);

    // The save counts the runs on this sandbox in song 0's best score.
    Ref<SaveData> save = Services::GetSaveData();
    const int32_t loaded = save->Load();
    const int32_t best = save->GetBestScore(0);
    // A stored best of 4 is raised to 5, so the next run that loads this save starts from 5.
    save->RaiseBestScore(0, best + 1);
    const bool saved = save->SaveAndSync();
    // A separate SaveData reads the file back, so reread shows what was stored and not what the
    // first object holds in memory. It is -1 when LoadFile returns anything but 0.
    Ref<SaveData> check = rt::New<SaveData>(true);
    Log("save load=%d best=%d saved=%d now=%d reread=%d", loaded, best, saved ? 1 : 0, save->GetBestScore(0),
        check->LoadFile() == 0 ? check->GetBestScore(0) : -1);
}

void DemoServices::Update()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    // The frame times are read from the engine first, because the getters in the log line below
    // return what this call stored.
    GameSessionState::ReadFrameTimes(session->GetSpeedFactor(), session->IsPaused());
    const bool changed = Services::GetScreenMetrics()->TakeChange(m_iMetricsSeen);
    // Counted before the line is written, so the number includes the present frame.
    ++m_Frame;
    Log("frame=%d time=%.9g frames=%d delta=%.9g unscaled=%.9g smoothed=%.9g scale=%.9g refresh=%d", m_Frame,
        static_cast<double>(Z::Time::get_time()), FrameTime::ToFrames(Z::Time::get_time()),
        static_cast<double>(GameSessionState::GetDeltaTime()), static_cast<double>(GameSessionState::GetUnscaledDeltaTime()),
        static_cast<double>(GameSessionState::GetSmoothedDeltaTime()), static_cast<double>(GameSessionState::GetTimeScale()),
        changed ? 1 : 0);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoServices)
