/*
 * Forwards render texture calls to engine functions picked by their managed signature, and puts
 * the needed checks and conversions in front of them. The constructors defined here validate
 * first, then call Internal_Create, and only then apply settings, since the setters act on the
 * native texture that call makes. Temporary textures skip those steps: GetTemporary fills in or
 * checks a descriptor, marks it as made from script and asks the engine for a texture. Descriptors
 * store depth as a small table index, so bit counts are converted on the way in and out.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GraphicsFormatUtility.h"

namespace ZeruzEngine
{
namespace
{
// The shapes of the engine functions called below. Each must agree with the function named by the
// string beside it, as a wrong pairing would pass arguments wrongly. Booleans travel as 32-bit
// integers, so the integer getter type also serves Create and the integer setter type the boolean
// setters.
typedef int32_t RenderTextureIntGetFn(void*);
typedef void RenderTextureIntSetFn(void*, int32_t);
typedef void RenderTextureObjectFn(void*);
// Structs go by address in this type and in the descriptor types below; the engine reads or fills
// the caller's storage.
typedef void RenderTextureBufferFn(void*, RenderBuffer*);
typedef void RenderTextureDiscardFn(void*, int32_t, int32_t);
typedef void RenderTextureDescFn(void*, RenderTextureDescriptor*);
typedef void* RenderTextureTemporaryFn(RenderTextureDescriptor*);

constexpr int32_t kRenderTextureUsageRender = 3;

// Depth bits by depth-buffer index, as the descriptor's class initialiser
// makes them.
const int32_t kRenderTextureDepthBits[3] = {0, 16, 24};

// Rounds a bit count up to the next depth on offer and stops at the last one: -5 and 0 give index
// 0, 1 to 16 give 1, 17 and more give 2. A request for 32 bits therefore ends up as 24.
int32_t RenderTextureDepthIndex(int32_t bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// Builds the exception by hand: the base Exception constructor takes the message and the parameter
// name is stored directly. Being noreturn, it lets the validator treat each failed check as the
// end of the call.
[[noreturn]] void RaiseDescriptorArgument(const char* message, const char* paramName)
{
    auto* e = static_cast<System::ArgumentException*>(rt::NewObject(rt::ClassOf<System::ArgumentException>()));
    e->System::Exception::Ctor(Api::Str(message));
    e->m_paramName = Api::Str(paramName);
    rt::RaiseObject(e);
}
}  // namespace

int32_t RenderTextureDescriptor::get_depthBufferBits() const
{
    // The index is a public field that the engine also fills, so it may hold something
    // set_depthBufferBits would not produce. The check keeps such a value from reading past the
    // three table entries.
    if (_depthBufferBits < 0 || _depthBufferBits >= 3)
        rt::RaiseIndexOutOfRange();
    return kRenderTextureDepthBits[_depthBufferBits];
}

void RenderTextureDescriptor::set_depthBufferBits(int32_t bits)
{
    // The exact request is not kept: setting 20 stores index 2, and get_depthBufferBits then
    // answers 24.
    _depthBufferBits = RenderTextureDepthIndex(bits);
}

void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite)
{
    // A refused format ends the constructor without raising from here. The managed object then
    // exists, but no native texture has been made for it and no setting applied.
    if (!ValidateRenderTextureFormat(format))
        return;
    // Must come before the setters, which pass this object to the engine and need a native texture
    // behind it.
    Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    const bool linearProject = QualitySettings::get_activeColorSpace() == 1;
    // 0 follows the project, which gives sRGB when its colour space is linear. Any other value
    // decides by itself: 2 turns sRGB on, 1 turns it off whatever the project uses.
    SetSRGBReadWrite(readWrite != 0 ? readWrite == 2 : linearProject);
}

void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format)
{
    using Experimental::Rendering::GraphicsFormatUtility;
    if (!ValidateFormat(int32_t(format), kRenderTextureUsageRender))
        return;
    Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    // set_format takes a RenderTextureFormat number, so the graphics format is converted first.
    // Whether it is sRGB is read from the original format and set separately on the next line.
    set_format(GraphicsFormatUtility::GetRenderTextureFormat(int32_t(format)));
    SetSRGBReadWrite(GraphicsFormatUtility::IsSRGBFormat(int32_t(format)));
}

void RenderTexture::Ctor(RenderTextureDescriptor desc)
{
    // Raises on a bad descriptor before Internal_Create, so a failure leaves no native texture
    // behind.
    ValidateRenderTextureDesc(desc);
    Internal_Create(this);
    SetRenderTextureDescriptor(desc);
}

void RenderTexture::Ctor(rt::Ref<RenderTexture> textureToCopy)
{
    // The test goes through the engine object's own conversion to bool, and has to come first
    // because the next line dereferences the reference.
    if (!Object::op_Implicit(textureToCopy.Get()))
        Api::RaiseArgumentNull("textureToCopy");
    // Only the settings are taken over; no pixels are copied here. The descriptor is fetched from
    // the engine once for the check and again to apply it.
    ValidateRenderTextureDesc(textureToCopy->get_descriptor());
    Internal_Create(this);
    SetRenderTextureDescriptor(textureToCopy->get_descriptor());
}

int32_t RenderTexture::get_width()
{
    return ZERUZ_INTERNAL_CALL(RenderTextureIntGetFn, "ZeruzEngine.RenderTexture::get_width()")(this);
}

void RenderTexture::set_width(int32_t value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_width(System.Int32)")(this, value);
}

int32_t RenderTexture::get_height()
{
    return ZERUZ_INTERNAL_CALL(RenderTextureIntGetFn, "ZeruzEngine.RenderTexture::get_height()")(this);
}

void RenderTexture::set_height(int32_t value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_height(System.Int32)")(this, value);
}

int32_t RenderTexture::get_depth()
{
    return ZERUZ_INTERNAL_CALL(RenderTextureIntGetFn, "ZeruzEngine.RenderTexture::get_depth()")(this);
}

void RenderTexture::set_depth(int32_t value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_depth(System.Int32)")(this, value);
}

int32_t RenderTexture::get_format()
{
    return ZERUZ_INTERNAL_CALL(RenderTextureIntGetFn, "ZeruzEngine.RenderTexture::get_format()")(this);
}

void RenderTexture::set_format(int32_t value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_format(ZeruzEngine.RenderTextureFormat)")(this, value);
}

void RenderTexture::set_useMipMap(bool value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_useMipMap(System.Boolean)")(this, value ? 1 : 0);
}

void RenderTexture::set_autoGenerateMips(bool value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_autoGenerateMips(System.Boolean)")(this, value ? 1 : 0);
}

void RenderTexture::set_antiAliasing(int32_t value)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::set_antiAliasing(System.Int32)")(this, value);
}

void RenderTexture::set_active(rt::Ref<RenderTexture> value)
{
    // A static call with no instance: the texture to activate is the only argument, and an empty
    // reference reaches the engine as a null pointer.
    ZERUZ_INTERNAL_CALL(RenderTextureObjectFn, "ZeruzEngine.RenderTexture::SetActive(ZeruzEngine.RenderTexture)")(value.Get());
}

RenderBuffer RenderTexture::get_colorBuffer()
{
    // The engine writes the buffer record into this local through its address, and the caller
    // receives a copy.
    RenderBuffer result;
    ZERUZ_INTERNAL_CALL(RenderTextureBufferFn, "ZeruzEngine.RenderTexture::GetColorBuffer_Injected(ZeruzEngine.RenderBuffer&)")(this, &result);
    return result;
}

RenderBuffer RenderTexture::get_depthBuffer()
{
    RenderBuffer result;
    ZERUZ_INTERNAL_CALL(RenderTextureBufferFn, "ZeruzEngine.RenderTexture::GetDepthBuffer_Injected(ZeruzEngine.RenderBuffer&)")(this, &result);
    return result;
}

void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    ZERUZ_INTERNAL_CALL(RenderTextureDiscardFn, "ZeruzEngine.RenderTexture::DiscardContents(System.Boolean,System.Boolean)")(
        this, discardColor ? 1 : 0, discardDepth ? 1 : 0);
}

bool RenderTexture::Create()
{
    // The engine's answer is an integer; anything but zero counts as success.
    return ZERUZ_INTERNAL_CALL(RenderTextureIntGetFn, "ZeruzEngine.RenderTexture::Create()")(this) != 0;
}

void RenderTexture::Release()
{
    ZERUZ_INTERNAL_CALL(RenderTextureObjectFn, "ZeruzEngine.RenderTexture::Release()")(this);
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    ZERUZ_INTERNAL_CALL(RenderTextureIntSetFn, "ZeruzEngine.RenderTexture::SetSRGBReadWrite(System.Boolean)")(this, srgb ? 1 : 0);
}

void RenderTexture::Internal_Create(RenderTexture* rt)
{
    ZERUZ_INTERNAL_CALL(RenderTextureObjectFn, "ZeruzEngine.RenderTexture::Internal_Create(ZeruzEngine.RenderTexture)")(rt);
}

void RenderTexture::SetRenderTextureDescriptor(RenderTextureDescriptor desc)
{
    // desc is a by-value parameter, so the engine is given the address of this call's own copy,
    // valid only until the call returns.
    ZERUZ_INTERNAL_CALL(RenderTextureDescFn,
                        "ZeruzEngine.RenderTexture::SetRenderTextureDescriptor_Injected(ZeruzEngine.RenderTextureDescriptor&)")(this, &desc);
}

RenderTextureDescriptor RenderTexture::get_descriptor()
{
    RenderTextureDescriptor result;
    ZERUZ_INTERNAL_CALL(RenderTextureDescFn, "ZeruzEngine.RenderTexture::GetDescriptor_Injected(ZeruzEngine.RenderTextureDescriptor&)")(this,
                                                                                                                                      &result);
    return result;
}

void RenderTexture::ValidateRenderTextureDesc(const RenderTextureDescriptor& desc)
{
    // The checks run in this order and the first failure raises, so a descriptor with several bad
    // settings reports just one. Zero and negative sizes are both refused.
    if (desc.width <= 0)
        RaiseDescriptorArgument("RenderTextureDesc width must be greater than zero.", "desc.width");
    if (desc.height <= 0)
        RaiseDescriptorArgument("RenderTextureDesc height must be greater than zero.", "desc.height");
    if (desc.volumeDepth <= 0)
        RaiseDescriptorArgument("RenderTextureDesc volumeDepth must be greater than zero.", "desc.volumeDepth");
    if (desc.msaaSamples != 1 && desc.msaaSamples != 2 && desc.msaaSamples != 4 && desc.msaaSamples != 8)
        RaiseDescriptorArgument("RenderTextureDesc msaaSamples must be 1, 2, 4, or 8.", "desc.msaaSamples");
    // An index outside 0 to 2 raises an index-out-of-range error inside this getter, not an
    // ArgumentException.
    const int32_t bits = desc.get_depthBufferBits();
    if (bits != 0 && bits != 16 && bits != 24)
        RaiseDescriptorArgument("RenderTextureDesc depthBufferBits must be 0, 16, or 24.", "desc.depthBufferBits");
}

rt::Ref<RenderTexture> RenderTexture::GetTemporaryImpl(RenderTextureDescriptor desc)
{
    void* temp = ZERUZ_INTERNAL_CALL(RenderTextureTemporaryFn,
                                     "ZeruzEngine.RenderTexture::GetTemporary_Internal_Injected(ZeruzEngine.RenderTextureDescriptor&)")(&desc);
    // The raw pointer is read as a System::Object first and then cast down to RenderTexture. Going
    // straight from void* would skip any pointer adjustment between the two types. The downcast
    // itself is unchecked.
    return static_cast<RenderTexture*>(static_cast<System::Object*>(temp));
}

rt::Ref<RenderTexture> RenderTexture::GetTemporary(RenderTextureDescriptor desc)
{
    ValidateRenderTextureDesc(desc);
    // Set after the check and on the by-value copy, so the caller's descriptor keeps its own
    // flags.
    desc._flags |= RenderTextureDescriptor::kFlagCreatedFromScript;
    return GetTemporaryImpl(desc);
}

rt::Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format, int32_t readWrite)
{
    // The descriptor starts zeroed and would fail validation as it is, so sample count and volume
    // depth are set to 1 besides the caller's sizes.
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.msaaSamples = 1;
    desc.volumeDepth = 1;
    desc.colorFormat = format;
    desc._depthBufferBits = RenderTextureDepthIndex(depthBuffer);
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    desc.memoryless = 0;
    // With readWrite 0 the flags become 2 + 128 + 4 = 134, and the descriptor overload adds 32 to
    // make 166. With readWrite 1 the sRGB bit stays out and the result is 162. The mip map bit is
    // not set on either path.
    desc._flags = RenderTextureDescriptor::kFlagAutoGenerateMips | RenderTextureDescriptor::kFlagAllowVerticalFlip;
    // Linear read/write is the only one without sRGB; no dynamic scaling is
    // asked for here.
    if (readWrite != 1)
        desc._flags |= RenderTextureDescriptor::kFlagSRGB;
    return GetTemporary(desc);
}

void RenderTexture::ReleaseTemporary(rt::Ref<RenderTexture> temp)
{
    ZERUZ_INTERNAL_CALL(RenderTextureObjectFn, "ZeruzEngine.RenderTexture::ReleaseTemporary(ZeruzEngine.RenderTexture)")(temp.Get());
}
}  // namespace ZeruzEngine

// Placed at global scope with full names, outside the namespace closed above.
ZERUZ_REGISTER(ZeruzEngine::RenderBuffer)
ZERUZ_REGISTER(ZeruzEngine::RenderTextureDescriptor)
