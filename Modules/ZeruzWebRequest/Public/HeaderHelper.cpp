/*
 * Keeps header lists, checks the headers a caller wants to set and classifies response statuses.
 * Lookups go through Find, which ignores ASCII case, so reading and setting agree on what counts
 * as the same header. CheckRequestHeader runs the three request checks in a fixed order and turns
 * the first that fails into an error code. Set stores whatever it is given, so a caller's header
 * has to pass CheckRequestHeader before it.
 */
#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"

#include <cstring>

#include "Runtime/Strings/StringUtility.h"

static bool EqualsIgnoreAsciiCase(core::string_ref a, const char* b)
{
    return EqualsIgnoreAsciiCase(a.data(), a.size(), b, std::strlen(b));
}

static bool BeginsWithIgnoreAsciiCase(core::string_ref s, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return s.size() >= length && EqualsIgnoreAsciiCase(s.data(), length, prefix, length);
}

HeaderHelper::HeaderHelper() : m_Entries(stl_allocator<Entry>(kMemWebRequest)) {}

const HeaderHelper::Entry* HeaderHelper::Find(core::string_ref name) const
{
    for (const Entry& entry : m_Entries)
    {
        if (EqualsIgnoreAsciiCase(entry.first.c_str(), entry.first.size(), name.data(), name.size()))
            return &entry;
    }
    return nullptr;
}

const core::string* HeaderHelper::GetValue(core::string_ref name) const
{
    const Entry* entry = Find(name);
    return entry != nullptr ? &entry->second : nullptr;
}

void HeaderHelper::Set(core::string_ref name, core::string_ref value, bool replace)
{
    // Find is const but this list is not, so the cast is allowed. The append below can move the
    // entries, so a pointer from Find or GetValue must not be kept across a Set.
    Entry* entry = const_cast<Entry*>(Find(name));
    if (entry == nullptr)
    {
        m_Entries.emplace_back(core::string(name.data(), name.size(), kMemWebRequest), core::string(value.data(), value.size(), kMemWebRequest));
        return;
    }
    if (replace)
    {
        entry->second.assign(value.data(), value.size());
        return;
    }
    // No space is added: "a" followed by "b" becomes "a,b".
    entry->second.append(",", 1);
    entry->second.append(value.data(), value.size());
}

bool IsHeaderNameToken(core::string_ref name)
{
    static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    if (name.size() == 0)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // Read as signed: every byte of 0x80 or above is refused with the
        // control bytes.
        const signed char c = static_cast<signed char>(name.data()[i]);
        if (c < 0x21 || c > 0x7E || std::memchr(kSeparators, c, sizeof(kSeparators) - 1) != nullptr)
            return false;
    }
    return true;
}

// Walks the value once with two pieces of state: whether it is inside a quoted string, and how
// deep comments are nested. "a (b (c))" rises to depth 2, comes back to 0 and passes; "a (b" ends
// at depth 1 and fails, as does a quote left open.
bool IsHeaderValueValid(core::string_ref name, core::string_ref value)
{
    const bool commentsAllowed = !EqualsIgnoreAsciiCase(name, "Accept-Encoding") && !EqualsIgnoreAsciiCase(name, "Accept-Language") &&
                                 !EqualsIgnoreAsciiCase(name, "From");
    const char* bytes = value.data();
    const size_t length = value.size();
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const signed char c = static_cast<signed char>(bytes[i]);
        if (c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == '\\')
        {
            if (!quoted)
                return false;
            // A backslash as the last byte moves i past the end, but quoted is still set, so the
            // final test refuses the value.
            ++i;  // the escaped byte is taken as it is
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: carriage return, line feed, then a space or tab.
            if (i + 2 >= length || bytes[i + 1] != '\n' || (bytes[i + 2] != ' ' && bytes[i + 2] != '\t'))
                return false;
            i += 2;
            continue;
        }
        if (!quoted && c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++depth;
            continue;
        }
        if (!quoted && c == ')')
        {
            if (depth == 0)
                return false;
            --depth;
            continue;
        }
        // Read as signed, bytes of 0x80 and above are negative and are refused with the control
        // bytes, quoted or not. The backslash and folded-line cases above have already skipped
        // theirs.
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return depth == 0 && !quoted;
}

bool IsForbiddenRequestHeader(core::string_ref name)
{
    static const char* const kForbidden[] = {
        "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection", "Content-Length", "Date",
        "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via",
        "X-Zeruz-Version",
    };
    if (BeginsWithIgnoreAsciiCase(name, "sec-") || BeginsWithIgnoreAsciiCase(name, "proxy-"))
        return true;
    // The list is compared byte for byte: a lower-case spelling passes.
    for (const char* forbidden : kForbidden)
    {
        if (name == core::string_ref(forbidden))
            return true;
    }
    return false;
}

// The order decides which error is reported: "Host" with a malformed value gives the value error
// 33, not 34.
WebRequestError CheckRequestHeader(core::string_ref name, core::string_ref value)
{
    if (!IsHeaderNameToken(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsHeaderValueValid(name, value))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsForbiddenRequestHeader(name))
        return kWebErrorHeaderNotAllowed;
    return kWebErrorOK;
}

ResponseHelper::ResponseHelper() : m_Status(0), m_Text(kMemWebRequest) {}

bool IsRedirectResponse(const ResponseHelper& response)
{
    if (response.GetCode() == 300 && response.GetHeaders().Find("Location") == nullptr)
        return false;
    // A 301 without "Location" still counts as a redirect here; the request then reports the
    // missing location as an error of its own.
    return response.IsRedirectCode();
}

bool ResponseHelper::IsFinal() const
{
    return !IsRedirectResponse(*this) && m_Status != 100 && m_Status != 101;
}
