// Fuzz target for the request header checks and the "Content-Length"
// parser.  The first byte picks the reader: 0 the header checks on a name
// and value split at the first NUL byte, 1 the length parser.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1)
    {
        const uint64_t length = ParseContentLength(core::string_ref(text.data(), text.size()));
        const size_t first = text.find_first_not_of(" \t\r\n\f\v");
        if (first != std::string::npos && text[first] == '-' && length != 0)
            std::abort();
        return 0;
    }
    const size_t split = text.find('\0');
    const std::string name = text.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : text.substr(split + 1);
    const core::string_ref n(name.data(), name.size());
    const core::string_ref v(value.data(), value.size());
    HeaderHelper headers;
    const WebRequestError code = ZeruzWebRequest::SetRequestHeader(headers, n, v, true);
    // The setter's verdict agrees with the single checks, and a refused
    // header leaves the list as it was.
    if (code != CheckRequestHeader(n, v))
        std::abort();
    if (code == kWebErrorOK)
    {
        if (!IsHeaderNameToken(n) || !IsHeaderValueValid(n, v) || IsForbiddenRequestHeader(n))
            std::abort();
        const core::string* stored = headers.GetValue(n);
        if (stored == nullptr || std::string(stored->c_str(), stored->size()) != value)
            std::abort();
    }
    else if (!headers.GetEntries().empty())
        std::abort();
    return 0;
}
