/*
 * Makes GUI resources on demand and remembers them in one static struct. Materials, fonts, the
 * clip texture and the skin are held by instance ID, not by pointer, so an ID whose object is gone
 * resolves to null and the getter looks for a replacement. Making a material also makes sure that
 * the clip texture exists, and making that texture publishes its ID to the global shader
 * properties. SetGUIClipRect supplies the matching matrix for each clip rect. The block pool is
 * the exception: it is a plain owned pointer with explicit creation and destruction.
 */
#include "Modules/IMGUI/GUIResources.h"

#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/BlockPool.h"

namespace
{
// The values index both kShaderNames and GUIResources::materials, so the order here and the order
// of the names must change together. kGUIMaterialCount stays last because it sizes both arrays.
enum GUIMaterialKind
{
    kBlit,
    kClip,
    kClipText,
    kRoundedRect,
    kGUIMaterialCount
};
const char* const kShaderNames[kGUIMaterialCount] = {"Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
                                                     "Hidden/Internal-GUITextureClipText", "Hidden/Internal-GUIRoundedRect"};
// Hidden and never saved.
constexpr uint32_t kGUIHideFlags = 61;
constexpr int kGUIClipTextureMatrixSlot = 14;

// An ID of 0 means "not made or not set yet".
struct GUIResources
{
    int32_t materials[kGUIMaterialCount] = {};
    int32_t clipTexture = 0;
    GUIRect clipRect{0, 0, 1, 1};
    int32_t styleDefaultFont = 0;
    int32_t builtinFont = 0;
    int32_t defaultSkin = 0;
    BlockPool* sortedCallPool = nullptr;
};
GUIResources& Resources()
{
    // A function-local static is built on the first call, so the getters don't depend on the order
    // in which static objects are initialised.
    static GUIResources s_Resources;
    return s_Resources;
}

// Gives null for ID 0, for an object that is gone and for an object of another type. The type test
// comes before the cast, so a wrong ID never yields a mistyped pointer.
template<class T>
T* Resolve(int32_t instanceID)
{
    Object* o = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

Material* GetGUIMaterial(GUIMaterialKind kind)
{
    GUIResources& r = Resources();
    if (Material* m = Resolve<Material>(r.materials[kind]))
        return m;
    ScriptMapper* mapper = GetScriptMapper();
    // A missing mapper or shader returns null without storing anything, so the next request tries
    // again.
    Shader* shader = mapper != nullptr ? mapper->FindShader(kShaderNames[kind]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* m = Material::CreateMaterial(shader, kGUIHideFlags);
    if (m == nullptr)
        return nullptr;
    // The colour-space flag is set once, when the material is made. After ResetGUIResources the
    // next material reads the colour space again. The clip-text material doesn't get this
    // property.
    if (kind != kClipText)
    {
        static const FastPropertyName kManualSRGB("_ManualTex2SRGB");
        m->SetFloat(kManualSRGB, IsShaderColorSpaceLinear() ? 1.0f : 0.0f);
    }
    r.materials[kind] = m->GetInstanceID();
    // Called for its side effect, the result is not needed: if the texture is missing and a device
    // exists, it is made and bound to its global shader property.
    GetGUIClipTexture();
    return m;
}
}  // namespace

Material* GetIMGUIBlitMaterial() { return GetGUIMaterial(kBlit); }
Material* GetIMGUIClipMaterial() { return GetGUIMaterial(kClip); }
Material* GetIMGUIClipTextMaterial() { return GetGUIMaterial(kClipText); }
Material* GetIMGUIRoundedRectMaterial() { return GetGUIMaterial(kRoundedRect); }

Object* GetGUIClipTexture()
{
    GUIResources& r = Resources();
    Object* texture = r.clipTexture != 0 ? InstanceIDToObject(r.clipTexture) : nullptr;
    // Without a device nothing is made and the stored ID stays as it was, so a later call can
    // still create the texture.
    if (texture == nullptr && PeekGfxDevice() != nullptr)
    {
        texture = CreateGUIClipTexture();
        r.clipTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    }
    return texture;
}

Matrix4x4f GUIClipTextureMatrixFor(const GUIRect& rect)
{
    Matrix4x4f m;
    m.SetIdentity();
    // An empty side maps every point to -1, which clamping reads from the
    // transparent border: an infinite scale would give NaN at the rect's
    // own edge and everywhere else.
    const bool wide = rect.width > 0, tall = rect.height > 0;
    // 0.875 is 14/16 and 0.0625 is 1/16. For x = 100 and width = 200, sx is 0.004375 and the
    // offset is 0.0625 - 0.4375 = -0.375, so 100 maps to 0.0625 and 300 maps to 0.9375.
    const float sx = wide ? 0.875f / rect.width : 0.0f;
    const float sy = tall ? 0.875f / rect.height : 0.0f;
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(0, 3) = wide ? 0.0625f - rect.x * sx : -1.0f;
    m.Get(1, 3) = tall ? 0.0625f - rect.y * sy : -1.0f;
    // The third row ignores the input z and always yields 1.
    m.Get(2, 2) = 0;
    m.Get(2, 3) = 1;
    m.Get(3, 3) = 1;
    return m;
}

void SetGUIClipRect(const GUIRect& rect)
{
    GUIResources& r = Resources();
    // The aligned rect is what is stored, so GetGUIClipRect can differ slightly from the rect
    // passed in, but it agrees with the matrix.
    r.clipRect = AlignRectToDevicePixels(rect);
    BuiltinValueStore& store = GetBuiltinValueStore();
    store.GetMatrix(kGUIClipTextureMatrixSlot) = GUIClipTextureMatrixFor(r.clipRect);
    // The matrix is written directly through a reference, so the store is marked as changed here.
    store.changed = 1;
}

GUIRect GetGUIClipRect() { return Resources().clipRect; }

TextRendering::Font* GetBuiltinDefaultFont()
{
    GUIResources& r = Resources();
    if (TextRendering::Font* f = Resolve<TextRendering::Font>(r.builtinFont))
        return f;
    TextRendering::Font* f = TextRendering::GetDefaultFont();
    // A failure stores 0, so each later call searches again and logs again.
    r.builtinFont = f != nullptr ? f->GetInstanceID() : 0;
    if (f == nullptr)
        ErrorString("Couldn't load default font or font material!");
    return f;
}

// Tries the style's own font, then the one set by SetStyleDefaultFont, then the built-in one. A
// font that has been destroyed falls through to the next choice.
TextRendering::Font* GetStyleFont(const GUIStyle& style)
{
    if (TextRendering::Font* f = Resolve<TextRendering::Font>(style.m_Font))
        return f;
    if (TextRendering::Font* f = Resolve<TextRendering::Font>(Resources().styleDefaultFont))
        return f;
    return GetBuiltinDefaultFont();
}

// The ID is stored unchecked because GetStyleFont resolves it at each use. Passing 0 removes the
// default.
void SetStyleDefaultFont(int32_t fontInstanceID) { Resources().styleDefaultFont = fontInstanceID; }

void* GetDefaultSkin()
{
    GUIResources& r = Resources();
    Object* skin = r.defaultSkin != 0 ? InstanceIDToObject(r.defaultSkin) : nullptr;
    if (skin == nullptr)
    {
        static const char kSkinName[] = "GameSkin/GameSkin.guiskin";
        BuiltinResourceManager& manager = GetBuiltinResourceManager();
        if (manager.FindEntry(TypeOf<MonoBehaviour>(), kSkinName) != nullptr)
        {
            // The skin's script asset is loaded first: a reference is not
            // followed while the file that holds it is being read.
            if (manager.FindEntry(TypeOf<MonoScript>(), "GUISkin") != nullptr)
                manager.GetResource(TypeOf<MonoScript>(), "GUISkin");
            skin = manager.GetResource(TypeOf<MonoBehaviour>(), kSkinName);
        }
        // Only the ID is kept. If the skin was not found it is 0, and the next call repeats the
        // lookup.
        r.defaultSkin = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    if (skin == nullptr)
    {
        ErrorString("Failed to find default skin in editor resources!");
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(skin);
}

// Clears IDs only and destroys no objects. The fonts, the skin, the clip rect and the block pool
// keep their values.
void ResetGUIResources()
{
    GUIResources& r = Resources();
    for (int32_t& m : r.materials)
        m = 0;
    r.clipTexture = 0;
}

BlockPool& GetSortedGUICallPool()
{
    if (Resources().sortedCallPool == nullptr)
        CreateSortedGUICallPool();
    return *Resources().sortedCallPool;
}

// Does nothing when the pool exists, so an explicit call and the on-demand call from
// GetSortedGUICallPool can come in either order.
void CreateSortedGUICallPool()
{
    if (Resources().sortedCallPool == nullptr)
        Resources().sortedCallPool = new BlockPool(kMemPoolAlloc, "MemPoolAlloc", 56, 32768, 16);
}

// References obtained earlier from GetSortedGUICallPool are invalid after this. The pointer is
// cleared so that the next request makes a new pool.
void DestroySortedGUICallPool()
{
    delete Resources().sortedCallPool;
    Resources().sortedCallPool = nullptr;
}

// GUIClipTexture.cpp declares this function itself instead of getting it from a header, so a
// change of signature has to be made in both places.
void SetGUIClipTextureGlobal(int32_t textureID)
{
    static const FastPropertyName kClipTexture("_GUIClipTexture");
    GetGlobalShaderProperties().SetTextureIds(kClipTexture, textureID, 2, 1);
}
