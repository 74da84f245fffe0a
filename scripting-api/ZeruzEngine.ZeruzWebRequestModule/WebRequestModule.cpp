/*
 * Ends the life of a native certificate handler and works out where a redirect leads. Dispose and
 * the finalizer both go through Release and then clear m_Ptr. RedirectTo is independent of that
 * and keeps no state.
 */
#include "scripting-api/ZeruzEngine.ZeruzWebRequestModule/WebRequestModule.h"

#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine::Networking
{
CertificateHandler::~CertificateHandler()
{
    // A finalizer must not throw.
    ReleaseNativeQuietly(m_Ptr, [this](void*) { Release(); });
    m_Ptr = nullptr;
}

void CertificateHandler::Dispose()
{
    // Makes a repeated Dispose do nothing.
    if (m_Ptr == nullptr)
        return;
    Release();
    m_Ptr = nullptr;
}

void CertificateHandler::Release()
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Networking.CertificateHandler::Release()")(this);
}

bool CertificateHandler::ValidateCertificate(Ref<rt::Array<uint8_t>>)
{
    // Refuses every certificate unless a subclass overrides this.
    return false;
}
}  // namespace ZeruzEngine::Networking

namespace ZeruzEngineInternal
{
using rt::Ref;
Ref<System::String> WebRequestUtils::RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri)
{
    if (redirectUri.Get() == nullptr)
        rt::RaiseNullReference();
    // A location starting with "/" is a path on the same server.
    const bool rooted = redirectUri->m_stringLength > 0 && redirectUri->Chars()[0] == u'/';
    // Forcing the relative kind keeps "/login" from being read as an absolute file path, as .NET
    // does on Unix.
    System::Uri* location = rt::New<System::Uri>(redirectUri, rooted ? System::kUriKindRelative : System::kUriKindRelativeOrAbsolute);
    if (location->get_IsAbsoluteUri())
        return location->ToString();
    System::Uri* base = rt::New<System::Uri>(baseUri, System::kUriKindAbsolute);
    // Reached only for relative locations, so an absolute one never needs a valid base.
    return rt::New<System::Uri>(Ref<System::Uri>(base), Ref<System::Uri>(location))->ToString();
}
}  // namespace ZeruzEngineInternal

ZERUZ_REGISTER(ZeruzEngine::Networking::CertificateHandler)
ZERUZ_REGISTER(ZeruzEngineInternal::WebRequestUtils)
