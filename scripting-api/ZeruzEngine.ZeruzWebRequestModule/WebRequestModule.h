// The web-request module's managed classes: the managed face of a native
// certificate handler, and the redirect helper the engine calls by name to
// turn a redirect's "Location" into an absolute URL.
#pragma once
#include "platform/managed/Uri.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

#define ZERUZ_WEB_REQUEST_MODULE "ZeruzEngine.ZeruzWebRequestModule.dll"

namespace ZeruzEngine::Networking
{
// Holds one reference of the native handler (m_Ptr, zero once released).
// Subclasses decide in ValidateCertificate; the engine calls the native
// form, which forwards.
struct CertificateHandler : System::Object, virtual System::IDisposable
{
    void* m_Ptr;

    void Ctor() {}
    ~CertificateHandler() override;  // the finalizer
    void Dispose() override;
    void Release();
    virtual bool ValidateCertificate(Ref<rt::Array<uint8_t>> certificateData);
    bool ValidateCertificateNative(Ref<rt::Array<uint8_t>> certificateData) { return ValidateCertificate(certificateData); }

    ZERUZ_CLASS(CertificateHandler, System::Object, ZERUZ_WEB_REQUEST_MODULE, "ZeruzEngine.Networking", "CertificateHandler")
    {
        b.Implements<System::IDisposable>()
            .Field("m_Ptr", &CertificateHandler::m_Ptr, rt::kFieldPrivate)
            .Ctor<&CertificateHandler::Ctor>()
            .Method<&CertificateHandler::Release>("Release")
            .Method<&CertificateHandler::Dispose>("Dispose", rt::kMethodPublic)
            .Method<&CertificateHandler::ValidateCertificate>("ValidateCertificate", rt::kMethodVirtual)
            .Method<&CertificateHandler::ValidateCertificateNative>("ValidateCertificateNative")
            .Finalizer();
    }
};
}  // namespace ZeruzEngine::Networking

namespace ZeruzEngineInternal
{
using rt::Ref;
struct WebRequestUtils : System::Object
{
    // The location as an absolute URL: itself when it is one, else resolved
    // against the base.  A null location raises NullReferenceException.
    static Ref<System::String> RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri);
    ZERUZ_CLASS(WebRequestUtils, System::Object, ZERUZ_WEB_REQUEST_MODULE, "ZeruzEngineInternal", "WebRequestUtils")
    {
        b.Method<&WebRequestUtils::RedirectTo>("RedirectTo", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngineInternal
