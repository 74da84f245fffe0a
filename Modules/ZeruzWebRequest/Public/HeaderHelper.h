// Request and response header lists, the request-header checks and the
// response record with its status classes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/WebRequestTypes.h"
#include "Runtime/Strings/StringRef.h"
#include "Runtime/Utilities/stl_allocator.h"

// An ordered list of headers whose names are unique ignoring ASCII case.
class HeaderHelper
{
public:
    typedef std::pair<core::string, core::string> Entry;
    typedef std::vector<Entry, stl_allocator<Entry>> Entries;

    HeaderHelper();

    const Entry* Find(core::string_ref name) const;
    // The value of the named header; null when there is none.
    const core::string* GetValue(core::string_ref name) const;
    // Appends a new header; for an existing name replaces its value, or adds
    // "," and the new value when replace is clear.
    void Set(core::string_ref name, core::string_ref value, bool replace);

    const Entries& GetEntries() const { return m_Entries; }
    size_t Count() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }

private:
    Entries m_Entries;
};

// The request-header rules: a name must be a token, a value well formed, and
// neither the browser-owned names nor the "sec-" and "proxy-" ones may be set.
bool IsHeaderNameToken(core::string_ref name);
bool IsHeaderValueValid(core::string_ref name, core::string_ref value);
bool IsForbiddenRequestHeader(core::string_ref name);
// 0 when the header may be set, else 32, 33 or 34.
WebRequestError CheckRequestHeader(core::string_ref name, core::string_ref value);

class StatusHelper
{
public:
    virtual uint64_t GetCode() const = 0;
    virtual void SetCode(uint64_t code) = 0;
    virtual bool IsError() const { return GetCode() >= 400; }
    virtual bool IsFinal() const
    {
        const uint64_t code = GetCode();
        return !IsRedirectCode() && code != 100 && code != 101;
    }
    virtual bool IsRedirectCode() const
    {
        const uint64_t code = GetCode();
        return code >= 300 && code <= 308 && code != 304 && code != 306;
    }

protected:
    ~StatusHelper() = default;
};

// One connection's response: its status and the headers the transport
// delivered.
class ResponseHelper : public StatusHelper
{
public:
    ResponseHelper();
    ResponseHelper(const ResponseHelper&) = default;
    ResponseHelper& operator=(const ResponseHelper&) = default;
    virtual ~ResponseHelper() = default;

    uint64_t GetCode() const override { return m_Status; }
    void SetCode(uint64_t code) override { m_Status = code; }
    bool IsError() const override { return StatusHelper::IsError(); }
    // A 300 without "Location" cannot be followed, so it ends the request.
    bool IsFinal() const override;
    bool IsRedirectCode() const override { return StatusHelper::IsRedirectCode(); }

    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }
    const core::string& GetText() const { return m_Text; }

private:
    uint64_t m_Status;
    HeaderHelper m_Headers;
    core::string m_Text;
};

// A redirect status; 300 only when the response names a "Location".
bool IsRedirectResponse(const ResponseHelper& response);
