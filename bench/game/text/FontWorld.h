// The world of the benchmarks over the game's mesh texts: the script world
// with renderers, meshes, textures and fonts over the null device, and a
// dynamic DejaVu Sans font of size 16 as its script object.
#pragma once
#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "bench/game/ScriptWorld.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace gamebench
{
// Brings up the script world with the classes that text needs, puts a null graphics device in
// place and returns a script font built by hand from a font file. The steps run in order: classes
// first, then graphics, then the font object, whose fields are filled before it is awakened. The
// device is a function static because the engine keeps its address after the call returns.
inline ZeruzEngine::Font* StartFontWorld()
{
    StartScriptWorld({&RegisterShaderRuntime, &RegisterRendererClasses, &RegisterMeshClass, &RegisterTexture2DClass, &TextRendering::RegisterFontClass});
    InitializeObjectModelGraphics();
    GetGraphicsCaps().maxTextureSize = 16384;
    // Every usage bit is set for every format, so a test of any bit in this table passes although
    // no real GPU stands behind it.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    static GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    GetScreenManagerIPhone();
    SetIsWorldPlaying(false);

    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TextRendering::Font* font =
        static_cast<TextRendering::Font*>(Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    font->GetImpl().m_FontData.assign(bytes.begin(), bytes.end());
    font->m_FontSize = 16;
    // The font is given its texture by instance ID, not by pointer.
    font->SetTexture(Texture2D::CreateFromCode(0x20, kMemBaseObject)->GetInstanceID());
    // Comes after the case mode, file data, size and texture are set, so that the load step finds
    // them all.
    font->AwakeFromLoad(0);
    return rt::FromObject<ZeruzEngine::Font>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(font)));
}
}  // namespace gamebench
