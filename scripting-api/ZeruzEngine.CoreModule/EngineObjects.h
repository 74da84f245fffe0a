// The managed classes of the core module that engine objects are seen
// through.  An engine object's wrapper keeps the native object's address in
// m_CachedPtr (byte 16); once the native object is gone the wrapper compares
// equal to null.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace System::Diagnostics
{
struct StackTrace;
}

namespace ZeruzEngine
{
#define ZERUZ_CORE_MODULE "ZeruzEngine.CoreModule.dll"

struct Transform;

struct Texture : Object
{
    ZERUZ_CLASS(Texture, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture") {}
};

struct RenderTexture : Texture
{
    ZERUZ_CLASS(RenderTexture, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "RenderTexture") {}
};

struct YieldInstruction : System::Object
{
    ZERUZ_CLASS(YieldInstruction, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "YieldInstruction") {}
};

// The engine API's own exception.  Its message constructor replaces the
// base class's HResult with E_POINTER's value.
struct ZeruzException : System::Exception
{
    static constexpr int32_t kHResult = -2147467261;  // 0x80004003
    void Ctor()
    {
        System::Exception::Ctor();
        _HResult = kHResult;
    }
    void Ctor(rt::Ref<System::String> message)
    {
        System::Exception::Ctor(message);
        _HResult = kHResult;
    }
    ZERUZ_CLASS(ZeruzException, System::Exception, ZERUZ_CORE_MODULE, "ZeruzEngine", "ZeruzException")
    {
        b.Ctor<static_cast<void (ZeruzException::*)()>(&ZeruzException::Ctor)>()
            .Ctor<static_cast<void (ZeruzException::*)(rt::Ref<System::String>)>(&ZeruzException::Ctor)>();
    }
};

// The engine's native boot configuration seen from scripts; only the
// engine makes one, through WrapBootConfigData.
struct BootConfigData : System::Object
{
    void* m_Ptr;
    void Ctor(void* nativePtr)
    {
        if (nativePtr == nullptr)
            rt::RaiseNamed("System", "ArgumentException", "native boot configuration pointer is zero");
        m_Ptr = nativePtr;
    }
    static rt::Ref<BootConfigData> WrapBootConfigData(void* nativePtr) { return rt::New<BootConfigData>(nativePtr); }
    ZERUZ_CLASS(BootConfigData, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "BootConfigData")
    {
        b.Field("m_Ptr", &BootConfigData::m_Ptr, rt::kFieldPrivate)
            .Ctor<&BootConfigData::Ctor>()
            .Method<&BootConfigData::WrapBootConfigData>("WrapBootConfigData");
    }
};

// Turns exceptions into message and stack-trace text for the engine's log.
struct StackTraceUtility : System::Object
{
    static void SetProjectFolder(rt::Ref<System::String> folder);
    static rt::Ref<System::String> ExtractStackTrace();
    static rt::Ref<System::String> ExtractFormattedStackTrace(rt::Ref<System::Diagnostics::StackTrace> stackTrace);
    static void ExtractStringFromExceptionInternal(rt::Ref<System::Object> exception, rt::Ref<System::String>* message,
                                                   rt::Ref<System::String>* stackTrace);
    static std::string GetProjectFolder();
    ZERUZ_CLASS(StackTraceUtility, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "StackTraceUtility")
    {
        b.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder", rt::kMethodPublic)
            .Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace", rt::kMethodPublic)
            .Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine

// Meshes (drawn with Graphics.DrawMesh) are written in full in their own header.
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
