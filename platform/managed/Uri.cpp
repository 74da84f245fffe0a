/*
 * Turns text into URI parts and back, and builds the managed Uri objects on top of that. The text
 * constructor has its input checked and split by ParseUriReference, then rebuilt by ComposeUri
 * when it is absolute and kept as given otherwise. The two-argument constructor parses the stored
 * strings again, resolves the reference with ResolveUriReference and composes the result, so the
 * string is the sole state besides the absolute flag. Malformed text raises a managed exception,
 * while the parser underneath reports it by returning false.
 */
#include "platform/managed/Uri.h"

#include <cctype>

namespace rt
{
namespace
{
bool IsSchemeChar(char c, bool first)
{
    // The unsigned cast keeps bytes above 0x7F from reaching the ctype calls as negative values,
    // which is undefined.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalpha(u) || (!first && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string in)
{
    // Moves the path from in to out one segment at a time, dropping dot segments on the way. Each
    // turn shortens in, so the loop ends. "/a/../c" first moves "/a", then ".." takes it back out,
    // and "/c" is left.
    std::string out;
    while (!in.empty())
    {
        if (in.compare(0, 3, "../") == 0)
            in.erase(0, 3);
        else if (in.compare(0, 2, "./") == 0)
            in.erase(0, 2);
        else if (in.compare(0, 3, "/./") == 0)
            in.erase(0, 2);
        else if (in == "/.")
            in = "/";
        else if (in.compare(0, 4, "/../") == 0 || in == "/..")
        {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            // Undoes the last segment together with its slash. At the root out is already empty,
            // so surplus ".." segments vanish.
            const size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        }
        else if (in == "." || in == "..")
            in.clear();
        else
        {
            // The search skips a leading slash, so that slash moves along with the segment after
            // it.
            const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

std::string Merge(const UriParts& base, const std::string& path)
{
    if (base.hasAuthority && base.path.empty())
        return "/" + path;
    // Keeps the base up to its last slash: "/a/b" with "../c" gives "/a/../c".
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}
}  // namespace

bool ParseUriReference(const std::string& text, UriParts& out)
{
    // Clears what an earlier call left. After a failure out may still hold parts that were already
    // filled in.
    out = UriParts();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' ||
            c == '}')
            return false;
        // A percent sign needs two hex digits after it; "%4" at the end fails the length test
        // before a digit is read.
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    std::string rest = text;
    // The fragment is cut first, because a "?" after the "#" belongs to the fragment and not to
    // the query.
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
    {
        out.hasFragment = true;
        out.fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos)
    {
        out.hasQuery = true;
        out.query = rest.substr(question + 1);
        rest.erase(question);
    }
    // A scheme ends at the first ":" that comes before any "/".
    const size_t colon = rest.find(':');
    if (colon != std::string::npos && colon < rest.find('/'))
    {
        if (colon == 0)
            return false;
        for (size_t i = 0; i < colon; ++i)
            if (!IsSchemeChar(rest[i], i == 0))
                return false;
        out.hasScheme = true;
        out.scheme = rest.substr(0, colon);
        for (char& c : out.scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rest.erase(0, colon + 1);
    }
    if (rest.compare(0, 2, "//") == 0)
    {
        out.hasAuthority = true;
        // The authority ends at the next slash; without one it takes all that is left and the path
        // stays empty.
        const size_t end = rest.find('/', 2);
        out.authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest.erase(0, end == std::string::npos ? rest.size() : end);
    }
    out.path = rest;
    return true;
}

UriParts ResolveUriReference(const UriParts& base, const UriParts& r)
{
    UriParts t;
    if (r.hasScheme)
    {
        t = r;
        t.path = RemoveDotSegments(r.path);
        return t;
    }
    t.hasScheme = true;
    t.scheme = base.scheme;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    if (r.hasAuthority)
    {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
        return t;
    }
    t.hasAuthority = base.hasAuthority;
    t.authority = base.authority;
    // An empty path refers to the base document itself: "#x" keeps the base query, while "?y"
    // replaces it.
    if (r.path.empty())
    {
        t.path = base.path;
        t.hasQuery = r.hasQuery || base.hasQuery;
        t.query = r.hasQuery ? r.query : base.query;
        return t;
    }
    t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(base, r.path));
    t.hasQuery = r.hasQuery;
    t.query = r.query;
    return t;
}

std::string ComposeUri(const UriParts& p)
{
    std::string s;
    if (p.hasScheme)
        s += p.scheme + ":";
    if (p.hasAuthority)
        s += "//" + p.authority;
    // An authority with an empty path is shown with its root.
    s += p.hasAuthority && p.path.empty() && p.hasScheme ? std::string("/") : p.path;
    if (p.hasQuery)
        s += "?" + p.query;
    if (p.hasFragment)
        s += "#" + p.fragment;
    return s;
}
}  // namespace rt

namespace System
{
namespace
{
[[noreturn]] void RaiseUriFormat(const char* message)
{
    UriFormatException* e = rt::New<UriFormatException>();
    e->_message = rt::NewString(message);
    rt::RaiseObject(e);
}
}  // namespace

void Uri::Ctor(Ref<String> text, int32_t kind)
{
    if (text.Get() == nullptr)
    {
        ArgumentNullException* e = rt::New<ArgumentNullException>();
        e->m_paramName = rt::NewString("uriString");
        rt::RaiseObject(e);
    }
    rt::UriParts parts;
    if (!rt::ParseUriReference(rt::ToUtf8(text.Get()), parts))
        RaiseUriFormat("Invalid URI: The format of the URI could not be determined.");
    // Absolute here means a scheme and a hierarchical part after it.
    const bool absolute = parts.hasScheme && (parts.hasAuthority || !parts.path.empty());
    // Text with a scheme but neither authority nor path, such as "a:", fits neither strict kind;
    // with the open kind it is kept as non-absolute.
    if ((kind == kUriKindAbsolute && !absolute) || (kind == kUriKindRelative && parts.hasScheme))
        RaiseUriFormat(kind == kUriKindAbsolute ? "Invalid URI: The format of the URI could not be determined."
                                                : "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.");
    m_IsAbsolute = absolute;
    m_String = absolute ? rt::NewString(rt::ComposeUri(parts).c_str()) : text;
}

void Uri::Ctor(Ref<Uri> baseUri, Ref<Uri> relativeUri)
{
    if (baseUri.Get() == nullptr || relativeUri.Get() == nullptr)
    {
        ArgumentNullException* e = rt::New<ArgumentNullException>();
        e->m_paramName = rt::NewString(baseUri.Get() == nullptr ? "baseUri" : "relativeUri");
        rt::RaiseObject(e);
    }
    if (!baseUri->m_IsAbsolute)
    {
        InvalidOperationException* e = rt::New<InvalidOperationException>();
        e->_message = rt::NewString("This operation is not supported for a relative URI.");
        rt::RaiseObject(e);
    }
    rt::UriParts base, reference;
    rt::ParseUriReference(rt::ToUtf8(baseUri->m_String.Get()), base);
    rt::ParseUriReference(rt::ToUtf8(relativeUri->m_String.Get()), reference);
    // The target takes its scheme from the reference or else from the base, so it counts as
    // absolute.
    m_IsAbsolute = true;
    m_String = rt::NewString(rt::ComposeUri(rt::ResolveUriReference(base, reference)).c_str());
}
}  // namespace System

ZERUZ_REGISTER(System::UriFormatException)
ZERUZ_REGISTER(System::Uri)
