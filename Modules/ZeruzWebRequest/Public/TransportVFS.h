// Web requests for local files: the file is read inside Start, on the
// request's background worker, through the engine's file accessor.
#pragma once
#include <atomic>

#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequestTransport.h"

// Whether the URL names a file of this machine: "file://" followed by an
// absolute path ("file:////host" is not), "localhost" or "127.0.0.1".
bool IsLocalUrl(core::string_ref url);
// The path a local URL names, without percent-decoding; a URL that is not
// "file://" is taken as the path itself.
core::string LocalPathFromUrl(core::string_ref url);

// The folders local URLs may read from: the bundle's data, the documents
// (persistent data) and the caches (temporary cache), as the shell names
// them.  True when the path, with ".." and links resolved, is a regular
// file inside one; resolved is then the real path.
bool ResolveReadableLocalPath(const core::string& path, core::string& resolved);

class TransportVFS : public ZeruzWebRequestTransport
{
public:
    static constexpr size_t kBlockSize = 32768;

    TransportVFS() : m_Aborted(false), m_ResponseCode(0) {}

    void Abort() override { m_Aborted.store(true, std::memory_order_relaxed); }
    void Cleanup() override {}
    void Stop() override {}
    WebRequestError GetError() const override { return IsAborted() ? kWebErrorAborted : kWebErrorOK; }
    WebRequestError Start(TransportStartParams& params) override;
    WebRequestError GetFinalError() const override { return kWebErrorOK; }
    int64_t GetResponseCode() const override { return m_ResponseCode; }
    bool IsSynchronous() const override { return true; }

private:
    bool IsAborted() const { return m_Aborted.load(std::memory_order_relaxed); }

    std::atomic<bool> m_Aborted;
    int64_t m_ResponseCode;
};
