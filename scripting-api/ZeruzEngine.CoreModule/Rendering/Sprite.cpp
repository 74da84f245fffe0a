/*
 * Reads sprite geometry, textures and packing data from the engine, and links scripts to the
 * loading of sprite atlases. The Sprite methods each make an engine call on this, and DataUtility
 * reaches some of them after a null check. SpriteAtlasManager keeps its handlers in static
 * delegates: RequestAtlas gives the handlers a tag and a callback, the callback leads to Register,
 * and Register passes the atlas to the engine. PostRegisteredAtlas separately tells the
 * onAtlasRegistered handlers about an atlas.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Sprite.h"

namespace ZeruzEngine
{
namespace
{
// Structs come back through the second pointer, while objects, arrays, floats and integers are
// returned directly. The type must agree with the signature string used beside it.
typedef void SpriteRectFn(void*, Rect*);
typedef void SpriteVector4Fn(void*, Vector4*);
typedef void SpriteVector2Fn(void*, Vector2*);
typedef void SpriteBoundsFn(void*, Bounds*);
typedef void* SpriteObjectFn(void*);
typedef float SpriteFloatFn(void*);
typedef System::Array* SpriteArrayFn(void*);
typedef int32_t SpriteIntFn(void*);
typedef int32_t SpriteAtlasBindFn(void*, void*);
typedef void SpriteAtlasRegisterFn(void*);

// The one packing mode for which get_textureRect asks the engine about a packed sprite.
constexpr int32_t kSpritePackingRectangle = 1;

// Narrows an engine object pointer to T by way of System::Object, so any base offset is applied;
// null stays null. T must be the object's real type, as a static_cast does not check it.
template<class T>
Ref<T> SpriteObjectResult(void* o)
{
    return static_cast<T*>(static_cast<System::Object*>(o));
}
}  // namespace

Bounds Sprite::get_bounds()
{
    Bounds result;
    ZERUZ_INTERNAL_CALL(SpriteBoundsFn, "ZeruzEngine.Sprite::get_bounds_Injected(ZeruzEngine.Bounds&)")(this, &result);
    return result;
}

Rect Sprite::get_rect()
{
    Rect result;
    ZERUZ_INTERNAL_CALL(SpriteRectFn, "ZeruzEngine.Sprite::get_rect_Injected(ZeruzEngine.Rect&)")(this, &result);
    return result;
}

Vector4 Sprite::get_border()
{
    Vector4 result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(SpriteVector4Fn, "ZeruzEngine.Sprite::get_border_Injected(ZeruzEngine.Vector4&)")(this, &result);
    return result;
}

Vector2 Sprite::get_pivot()
{
    Vector2 result;
    ZERUZ_INTERNAL_CALL(SpriteVector2Fn, "ZeruzEngine.Sprite::get_pivot_Injected(ZeruzEngine.Vector2&)")(this, &result);
    return result;
}

Ref<Texture2D> Sprite::get_texture()
{
    return SpriteObjectResult<Texture2D>(ZERUZ_INTERNAL_CALL(SpriteObjectFn, "ZeruzEngine.Sprite::get_texture()")(this));
}

Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return SpriteObjectResult<Texture2D>(ZERUZ_INTERNAL_CALL(SpriteObjectFn, "ZeruzEngine.Sprite::get_associatedAlphaSplitTexture()")(this));
}

float Sprite::get_pixelsPerUnit()
{
    return ZERUZ_INTERNAL_CALL(SpriteFloatFn, "ZeruzEngine.Sprite::get_pixelsPerUnit()")(this);
}

Ref<rt::Array<Vector2>> Sprite::get_vertices()
{
    // The cast checks nothing at run time, so the element type written here must match the array
    // the engine builds: Vector2 for vertices and uv, uint16_t for triangles.
    return reinterpret_cast<rt::Array<Vector2>*>(ZERUZ_INTERNAL_CALL(SpriteArrayFn, "ZeruzEngine.Sprite::get_vertices()")(this));
}

Ref<rt::Array<uint16_t>> Sprite::get_triangles()
{
    return reinterpret_cast<rt::Array<uint16_t>*>(ZERUZ_INTERNAL_CALL(SpriteArrayFn, "ZeruzEngine.Sprite::get_triangles()")(this));
}

Ref<rt::Array<Vector2>> Sprite::get_uv()
{
    return reinterpret_cast<rt::Array<Vector2>*>(ZERUZ_INTERNAL_CALL(SpriteArrayFn, "ZeruzEngine.Sprite::get_uv()")(this));
}

bool Sprite::get_packed()
{
    // Exactly 1 counts as packed, unlike the nonzero test used for CanBindTo.
    return ZERUZ_INTERNAL_CALL(SpriteIntFn, "ZeruzEngine.Sprite::GetPacked()")(this) == 1;
}

int32_t Sprite::get_packingMode()
{
    return ZERUZ_INTERNAL_CALL(SpriteIntFn, "ZeruzEngine.Sprite::GetPackingMode()")(this);
}

Rect Sprite::get_textureRect()
{
    // An unpacked sprite, or a packed one in mode 1, goes on to the engine; a packed sprite in
    // another mode, such as 0, gets a default Rect without the rectangle being requested. The
    // packing mode is queried only for packed sprites.
    if (get_packed() && get_packingMode() != kSpritePackingRectangle)
        return Rect();
    Rect result;
    ZERUZ_INTERNAL_CALL(SpriteRectFn, "ZeruzEngine.Sprite::GetTextureRect_Injected(ZeruzEngine.Rect&)")(this, &result);
    return result;
}

Vector4 Sprite::GetInnerUVs()
{
    Vector4 result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(SpriteVector4Fn, "ZeruzEngine.Sprite::GetInnerUVs_Injected(ZeruzEngine.Vector4&)")(this, &result);
    return result;
}

Vector4 Sprite::GetOuterUVs()
{
    Vector4 result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(SpriteVector4Fn, "ZeruzEngine.Sprite::GetOuterUVs_Injected(ZeruzEngine.Vector4&)")(this, &result);
    return result;
}

Vector4 Sprite::GetPadding()
{
    Vector4 result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(SpriteVector4Fn, "ZeruzEngine.Sprite::GetPadding_Injected(ZeruzEngine.Vector4&)")(this, &result);
    return result;
}

namespace Sprites
{
namespace
{
// A null reference raises before the engine is asked anything.
Sprite* DataUtilitySprite(const Ref<Sprite>& sprite)
{
    if (sprite.Get() == nullptr)
        Api::RaiseNullReference();
    return sprite.Get();
}
}  // namespace

Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite)
{
    // The check runs before the member call, so a null sprite raises here instead of reaching the
    // engine as a null this.
    return DataUtilitySprite(sprite)->GetInnerUVs();
}

Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite)
{
    return DataUtilitySprite(sprite)->GetOuterUVs();
}

Vector4 DataUtility::GetPadding(Ref<Sprite> sprite)
{
    return DataUtilitySprite(sprite)->GetPadding();
}

Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    Sprite* s = DataUtilitySprite(sprite);
    // The border is read once for each component.
    Vector2 result;
    const Vector4 horizontal = s->get_border();
    // Opposite borders add up: a border of (4, 2, 6, 3) gives x = 4 + 6 = 10 and, below, y = 2 + 3
    // = 5.
    result.x = horizontal.x + horizontal.z;
    const Vector4 vertical = s->get_border();
    result.y = vertical.y + vertical.w;
    return result;
}
}  // namespace Sprites

namespace U2D
{
bool SpriteAtlas::CanBindTo(Ref<Sprite> sprite)
{
    return ZERUZ_INTERNAL_CALL(SpriteAtlasBindFn, "ZeruzEngine.U2D.SpriteAtlas::CanBindTo(ZeruzEngine.Sprite)")(this, sprite.Get()) != 0;
}

Ref<SpriteAtlasManager::AtlasRequest> SpriteAtlasManager::atlasRequested;
Ref<SpriteAtlasManager::AtlasCallback> SpriteAtlasManager::onAtlasRegistered;
// Made on the first request that has a handler and then reused, so later requests share one
// callback object.
Ref<SpriteAtlasManager::AtlasCallback> SpriteAtlasManager::s_RegisterDelegate;

bool SpriteAtlasManager::RequestAtlas(Ref<System::String> tag)
{
    // A local reference keeps this handler list in use for the whole call, even if a handler
    // changes atlasRequested meanwhile.
    Ref<AtlasRequest> handlers = atlasRequested;
    // False means nobody was listening. True means only that the handlers were invoked, not that
    // one of them supplied an atlas.
    if (handlers.Get() == nullptr)
        return false;
    if (s_RegisterDelegate.Get() == nullptr)
        s_RegisterDelegate = AtlasCallback::Bind<&SpriteAtlasManager::Register>();
    // Handlers receive the callback rather than returning an atlas, so supplying one means
    // invoking it, which runs Register.
    handlers->Invoke(tag, s_RegisterDelegate);
    return true;
}

void SpriteAtlasManager::Register(Ref<SpriteAtlas> spriteAtlas)
{
    ZERUZ_INTERNAL_CALL(SpriteAtlasRegisterFn, "ZeruzEngine.U2D.SpriteAtlasManager::Register(ZeruzEngine.U2D.SpriteAtlas)")(spriteAtlas.Get());
}

void SpriteAtlasManager::PostRegisteredAtlas(Ref<SpriteAtlas> spriteAtlas)
{
    // Uses the same local copy as RequestAtlas, so a handler may unsubscribe during the call; with
    // no handlers the method does nothing.
    Ref<AtlasCallback> handlers = onAtlasRegistered;
    if (handlers.Get() != nullptr)
        handlers->Invoke(spriteAtlas);
}

void SpriteAtlasManager::add_onAtlasRegistered(Ref<AtlasCallback> value)
{
    // The static Ref is treated as a raw pointer slot so that ExchangeField can replace it in
    // place, which relies on Ref holding just that one pointer. The last argument selects adding.
    Delegates::ExchangeField(*reinterpret_cast<AtlasCallback**>(&onAtlasRegistered), value.Get(), true);
}

void SpriteAtlasManager::remove_onAtlasRegistered(Ref<AtlasCallback> value)
{
    // The same exchange with false, which takes the handler out of the list.
    Delegates::ExchangeField(*reinterpret_cast<AtlasCallback**>(&onAtlasRegistered), value.Get(), false);
}
}  // namespace U2D
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Sprite)
ZERUZ_REGISTER(ZeruzEngine::Sprites::DataUtility)
ZERUZ_REGISTER(ZeruzEngine::U2D::SpriteAtlas)
ZERUZ_REGISTER(ZeruzEngine::U2D::SpriteAtlasManager)
