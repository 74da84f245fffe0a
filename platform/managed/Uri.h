// The class library's URI in its least form: absolute and relative
// references parsed by their generic syntax, a relative one resolved
// against an absolute base, and the text of either.
#pragma once
#include <string>

#include "platform/managed/Corlib.h"

namespace rt
{
// The five parts of a URI reference; a part that is absent is not defined
// (an empty query "?" is defined and empty).
struct UriParts
{
    std::string scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};
// False when the text is no URI reference (a space, a control character or
// a malformed scheme or percent escape).
bool ParseUriReference(const std::string& text, UriParts& out);
// The target of a reference against an absolute base (dot segments removed).
UriParts ResolveUriReference(const UriParts& base, const UriParts& reference);
std::string ComposeUri(const UriParts& parts);
}

namespace System
{
enum UriKind : int32_t
{
    kUriKindRelativeOrAbsolute = 0,
    kUriKindAbsolute = 1,
    kUriKindRelative = 2,
};

ZERUZ_CORLIB_EXCEPTION(UriFormatException, FormatException, "System");

struct Uri : Object
{
    Ref<String> m_String;
    bool m_IsAbsolute;

    // Null text raises ArgumentNullException; text that is not a reference
    // of the kind asked for raises UriFormatException.
    void Ctor(Ref<String> text, int32_t kind);
    // The relative reference resolved against the absolute base.
    void Ctor(Ref<Uri> baseUri, Ref<Uri> relativeUri);
    bool get_IsAbsoluteUri() { return m_IsAbsolute; }
    Ref<String> ToString() { return m_String; }
    ZERUZ_CLASS(Uri, Object, "mscorlib.dll", "System", "Uri")
    {
        b.Field("m_String", &Uri::m_String, rt::kFieldPrivate)
            .Field("m_IsAbsolute", &Uri::m_IsAbsolute, rt::kFieldPrivate)
            .Method<&Uri::get_IsAbsoluteUri>("get_IsAbsoluteUri", rt::kMethodPublic)
            .Method<&Uri::ToString>("ToString", rt::kMethodPublic);
    }
};
}  // namespace System
