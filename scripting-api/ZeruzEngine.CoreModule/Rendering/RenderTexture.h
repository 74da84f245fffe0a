// Render textures as scripts see them: made from sizes and a format, a
// graphics format, a descriptor or another render texture, or borrowed from
// the engine's temporary pool; their surfaces are created and released
// through the engine.  The descriptor is checked here before any native
// render texture is made or asked for.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace ZeruzEngine
{
namespace Experimental::Rendering
{
// A graphics-format value; the engine's numbering.
enum class GraphicsFormat : int32_t
{
    // The only value given a name. Because the underlying type is fixed, other engine numbers can
    // be cast to and from this enum without loss.
    None = 0,
};
}  // namespace Experimental::Rendering

// One colour or depth buffer: the owning render texture's instance id (0 for
// the screen) and the engine's surface.  Filled only by the engine.
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    // The engine's surface is only referred to; the record has no destructor and copying it copies
    // the pointer.
    System::IntPtr m_BufferPtr;

    // Zero and null are what a getter's local holds until the engine overwrites it.
    RenderBuffer() : m_RenderTextureInstanceID(0), m_BufferPtr{nullptr} {}
    ZERUZ_STRUCT(RenderBuffer, ZERUZ_CORE_MODULE, "ZeruzEngine", "RenderBuffer", false)
    {
        b.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, rt::kFieldPrivate)
            .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, rt::kFieldPrivate);
    }
};

// Every creation setting of a render texture in one record, exchanged with
// the engine byte for byte.
struct RenderTextureDescriptor
{
    // Creation flags kept with the texture.
    static constexpr uint32_t kFlagMipMap = 1;
    // The flags are single bits and combine with a bitwise or. The size-based GetTemporary sets
    // this one without kFlagMipMap, so the two have to be tested separately.
    static constexpr uint32_t kFlagAutoGenerateMips = 2;
    static constexpr uint32_t kFlagSRGB = 4;
    // Added by GetTemporary just before the engine is asked, so callers need not set it
    // themselves.
    static constexpr uint32_t kFlagCreatedFromScript = 32;
    static constexpr uint32_t kFlagAllowVerticalFlip = 128;
    static constexpr uint32_t kFlagDynamicallyScalable = 1024;

    // Must be above zero, as must height and volumeDepth, for ValidateRenderTextureDesc to accept
    // the record.
    int32_t width;
    int32_t height;
    // Only 1, 2, 4 and 8 pass validation; 1 is the value used for a temporary texture asked for by
    // size, and 0 is refused.
    int32_t msaaSamples;
    int32_t volumeDepth;
    int32_t colorFormat;
    int32_t _depthBufferBits;  // index into the bits table: 0, 16, 24
    int32_t dimension;
    int32_t shadowSamplingMode;
    int32_t vrUsage;
    // Written directly by the code that fills a descriptor. It sits between vrUsage and
    // memoryless, and that position is part of the layout shared with the engine.
    uint32_t _flags;
    int32_t memoryless;

    // Zeroes all fields, which suits a record the engine is about to fill. As a request it is not
    // valid: width, height, volumeDepth and msaaSamples have to be set first.
    RenderTextureDescriptor()
        : width(0), height(0), msaaSamples(0), volumeDepth(0), colorFormat(0), _depthBufferBits(0), dimension(0), shadowSamplingMode(0),
          vrUsage(0), _flags(0), memoryless(0)
    {
    }

    // Bits through the table; an index outside it raises.
    int32_t get_depthBufferBits() const;
    // 0 for bits <= 0, 1 up to 16, else 2.
    void set_depthBufferBits(int32_t bits);
    // This getter and the next two each test one bit. With flags 166, for example, sRGB and
    // automatic mips answer true and mip maps false.
    bool get_sRGB() const { return (_flags & kFlagSRGB) != 0; }
    bool get_useMipMap() const { return (_flags & kFlagMipMap) != 0; }
    bool get_autoGenerateMips() const { return (_flags & kFlagAutoGenerateMips) != 0; }
    uint32_t get_flags() const { return _flags; }

    ZERUZ_STRUCT(RenderTextureDescriptor, ZERUZ_CORE_MODULE, "ZeruzEngine", "RenderTextureDescriptor", false)
    {
        // Lists the eleven fields in the order they are declared. A new field has to be added
        // here, in the struct and on the engine's side together.
        b.Field("<width>k__BackingField", &RenderTextureDescriptor::width, rt::kFieldPrivate)
            .Field("<height>k__BackingField", &RenderTextureDescriptor::height, rt::kFieldPrivate)
            .Field("<msaaSamples>k__BackingField", &RenderTextureDescriptor::msaaSamples, rt::kFieldPrivate)
            .Field("<volumeDepth>k__BackingField", &RenderTextureDescriptor::volumeDepth, rt::kFieldPrivate)
            .Field("<colorFormat>k__BackingField", &RenderTextureDescriptor::colorFormat, rt::kFieldPrivate)
            .Field("_depthBufferBits", &RenderTextureDescriptor::_depthBufferBits, rt::kFieldPrivate)
            .Field("<dimension>k__BackingField", &RenderTextureDescriptor::dimension, rt::kFieldPrivate)
            .Field("<shadowSamplingMode>k__BackingField", &RenderTextureDescriptor::shadowSamplingMode, rt::kFieldPrivate)
            .Field("<vrUsage>k__BackingField", &RenderTextureDescriptor::vrUsage, rt::kFieldPrivate)
            .Field("_flags", &RenderTextureDescriptor::_flags, rt::kFieldPrivate)
            .Field("<memoryless>k__BackingField", &RenderTextureDescriptor::memoryless, rt::kFieldPrivate);
    }
};
// Eleven fields of four bytes make 44. This stops the build when a field is added, removed or
// resized, but swapping two fields keeps the size and goes unnoticed.
static_assert(sizeof(RenderTextureDescriptor) == 44, "eleven 32-bit fields, as the engine keeps them");

// Adds no data members of its own: sizes, format and buffers are asked of the engine on each call,
// so nothing here can go stale. Setters likewise pass straight through.
struct RenderTexture : Texture
{
    // Base constructors only.
    void Ctor() {}
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite);
    // Passes readWrite 0, so whether the texture is sRGB follows the project's colour space.
    void Ctor(int32_t width, int32_t height, int32_t depth, int32_t format) { Ctor(width, height, depth, format, 0); }
    // Format 7: the device's default.
    void Ctor(int32_t width, int32_t height, int32_t depth) { Ctor(width, height, depth, 7, 0); }
    // Differs from the four-integer overload only in the type of the last argument. GraphicsFormat
    // is a scoped enum and does not convert to an integer, so the two cannot be mixed up by
    // accident.
    void Ctor(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format);
    void Ctor(RenderTextureDescriptor desc);
    void Ctor(rt::Ref<RenderTexture> textureToCopy);

    // The size accessors override those of Texture, so a call through a Texture reference also
    // reaches the render texture's engine functions.
    int32_t get_width() override;
    void set_width(int32_t value) override;
    int32_t get_height() override;
    void set_height(int32_t value) override;
    int32_t get_depth();
    void set_depth(int32_t value);
    int32_t get_format();
    void set_format(int32_t value);
    void set_useMipMap(bool value);
    void set_autoGenerateMips(bool value);
    void set_antiAliasing(int32_t value);
    static void set_active(rt::Ref<RenderTexture> value);
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void DiscardContents(bool discardColor, bool discardDepth);
    // Without arguments both the colour and the depth contents are discarded.
    void DiscardContents() { DiscardContents(true, true); }
    // Separate from Internal_Create: the constructors call that one to make the native object,
    // while none of them calls this. The result tells whether the engine succeeded.
    bool Create();
    void Release();
    RenderTextureDescriptor get_descriptor();

    static rt::Ref<RenderTexture> GetTemporary(RenderTextureDescriptor desc);
    // Fills in a descriptor and passes it to the overload above, so both ways of asking go through
    // the same validation.
    static rt::Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format, int32_t readWrite);
    // Hands back a texture obtained from GetTemporary. It calls a different engine function from
    // Release, which acts on the texture it is called on.
    static void ReleaseTemporary(rt::Ref<RenderTexture> temp);

    // Raises ArgumentException for the first failing setting.
    static void ValidateRenderTextureDesc(const RenderTextureDescriptor& desc);
    void SetSRGBReadWrite(bool srgb);
    // Static, with the new object as its argument. It has to run before any setter or
    // SetRenderTextureDescriptor is used on that object.
    static void Internal_Create(RenderTexture* rt);
    void SetRenderTextureDescriptor(RenderTextureDescriptor desc);
    // Asks the engine without checking the descriptor or setting the script flag. GetTemporary
    // does both first, so calls should go through it.
    static rt::Ref<RenderTexture> GetTemporaryImpl(RenderTextureDescriptor desc);

    ZERUZ_CLASS(RenderTexture, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "RenderTexture")
    {
        // Ctor is overloaded, so its bare address would be ambiguous; each cast picks one overload
        // by its exact parameter list. Changing a signature means changing its cast as well.
        b.Ctor<static_cast<void (RenderTexture::*)()>(&RenderTexture::Ctor)>()
            .Ctor<static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&RenderTexture::Ctor)>()
            .Ctor<static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t, int32_t)>(&RenderTexture::Ctor)>()
            .Ctor<static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t)>(&RenderTexture::Ctor)>()
            .Ctor<static_cast<void (RenderTexture::*)(RenderTextureDescriptor)>(&RenderTexture::Ctor)>()
            .Ctor<static_cast<void (RenderTexture::*)(rt::Ref<RenderTexture>)>(&RenderTexture::Ctor)>();
        // GetTemporary is registered twice under one name, told apart by parameter types, and
        // needs the same kind of cast. These two are static, so the casts name plain function
        // pointers and not member pointers.
        b.Method<&RenderTexture::get_width>("get_width")
            .Method<&RenderTexture::set_width>("set_width")
            .Method<&RenderTexture::get_height>("get_height")
            .Method<&RenderTexture::set_height>("set_height")
            .Method<&RenderTexture::get_depth>("get_depth")
            .Method<&RenderTexture::set_depth>("set_depth")
            .Method<&RenderTexture::get_format>("get_format")
            .Method<&RenderTexture::set_format>("set_format")
            .Method<&RenderTexture::set_active>("set_active")
            .Method<&RenderTexture::Create>("Create")
            .Method<&RenderTexture::Release>("Release")
            .Method<static_cast<rt::Ref<RenderTexture> (*)(RenderTextureDescriptor)>(&RenderTexture::GetTemporary)>("GetTemporary")
            .Method<static_cast<rt::Ref<RenderTexture> (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&RenderTexture::GetTemporary)>(
                "GetTemporary")
            .Method<&RenderTexture::ReleaseTemporary>("ReleaseTemporary");
    }
};
}  // namespace ZeruzEngine

// Used at global scope, after the namespace has closed, which is why the enum is written with its
// full name.
ZERUZ_ENUM(ZeruzEngine::Experimental::Rendering::GraphicsFormat, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "GraphicsFormat")
