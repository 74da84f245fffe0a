// Engine-called helpers over the class library: stream access for native
// code, the class library's start-up, and a class kept in the build by name.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
// Stream operations for native callers, which get results through returnValueAddress: an int32_t
// for read, an int64_t for seek and length. The caller must provide room for that size.
struct ManagedStreamHelpers : System::Object
{
    static void ValidateLoadFromStream(Ref<System::IO::Stream> stream);
    static void ManagedStreamRead(Ref<rt::Array<uint8_t>> buffer, int32_t offset, int32_t count, Ref<System::IO::Stream> stream,
                                  void* returnValueAddress);
    // The origin is 0 for the start, 1 for the current position and 2 for the end; other values
    // raise.
    static void ManagedStreamSeek(int64_t offset, uint32_t origin, Ref<System::IO::Stream> stream, void* returnValueAddress);
    static void ManagedStreamLength(Ref<System::IO::Stream> stream, void* returnValueAddress);
    ZERUZ_CLASS(ManagedStreamHelpers, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "ManagedStreamHelpers")
    {
        b.Method<&ManagedStreamHelpers::ValidateLoadFromStream>("ValidateLoadFromStream")
            .Method<&ManagedStreamHelpers::ManagedStreamRead>("ManagedStreamRead")
            .Method<&ManagedStreamHelpers::ManagedStreamSeek>("ManagedStreamSeek")
            .Method<&ManagedStreamHelpers::ManagedStreamLength>("ManagedStreamLength");
    }
};

// Start-up hook, registered by name, that sets up the log writer.
struct ClassLibraryInitializer : System::Object
{
    static void Init();
    ZERUZ_CLASS(ClassLibraryInitializer, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "ClassLibraryInitializer")
    {
        b.Method<&ClassLibraryInitializer::Init>("Init");
    }
};

// The method is empty on purpose: registering its address below refers to it, which keeps class
// and method in the build and findable by name.
struct LowerResBlitTexture : System::Object
{
    static void LowerResBlitTextureDontStripMe() {}
    ZERUZ_CLASS(LowerResBlitTexture, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "LowerResBlitTexture")
    {
        b.Method<&LowerResBlitTexture::LowerResBlitTextureDontStripMe>("LowerResBlitTextureDontStripMe");
    }
};
}  // namespace ZeruzEngine
