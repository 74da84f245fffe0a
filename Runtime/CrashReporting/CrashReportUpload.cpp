/*
 * Builds the address of the report service, posts report documents to it and waits for the posts
 * at quit. Each started request is kept in one list under s_UploadsLock, because nobody else holds
 * on to it. A later post drops the finished ones as it adds its own, and the quit wait polls the
 * same list until it is empty or time runs out.
 */
#include "Runtime/CrashReporting/CrashReportUpload.h"

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <chrono>
#include <vector>

namespace
{
// The posted reports' requests, each held until it has finished and a later
// post or wait lets it go.
Mutex s_UploadsLock;
std::vector<ZeruzWebRequest*>& InFlightUploads()
{
    static std::vector<ZeruzWebRequest*> s_Uploads;
    return s_Uploads;
}

// With the lock held: lets the finished requests go; answers how many run.
size_t ReleaseFinishedUploads()
{
    std::vector<ZeruzWebRequest*>& uploads = InFlightUploads();
    size_t kept = 0;
    // Compacts in place: of finished, running, finished, running, the two running requests move to
    // slots 0 and 1 and the list shrinks to 2.
    for (ZeruzWebRequest* request : uploads)
    {
        if (request->IsFinished())
            request->Release();
        else
            uploads[kept++] = request;
    }
    uploads.resize(kept);
    return kept;
}
}  // namespace

core::string MakeCrashReportUploadUrl(const core::string& serviceBaseUrl, const core::string& cloudProjectId)
{
    static const char kHex[] = "0123456789ABCDEF";
    core::string url(serviceBaseUrl.c_str(), serviceBaseUrl.size(), kMemCrashReporter);
    url.append("/api/v2/projects/");
    for (char ch : cloudProjectId)
    {
        // Taken as unsigned so that the shift and mask give indexes 0 to 15 for bytes above 127
        // too. A space (0x20) becomes "%20" and the two bytes C3 A9 become "%C3%A9".
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
        {
            url.push_back(ch);
            continue;
        }
        const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
        url.append(escaped, 3);
    }
    url.append("/reports");
    return url;
}

void UploadCrashReport(const CrashReport& report, const core::string& uploadUrl)
{
    const core::string body = report.ToJson();
    PrintConsole("Uploading Crash Report\n");

    ZeruzWebRequest* request = ZeruzWebRequest::Create();
    if (request == nullptr)
        return;
    UploadHandlerRaw* handler = UploadHandlerRaw::Create(body.c_str(), body.size());
    handler->SetContentType("application/json");
    if (request->GetState() == kWebRequestCreated)
    {
        request->SetUrl(uploadUrl);
        request->SetMethod(kWebMethodPOST);  // clears any custom verb
        request->SetRequestHeader("Content-Type", "application/json", true);
    }
    request->SetUploadHandler(handler);
    handler->Release();
    request->Begin();
    Mutex::AutoLock lock(s_UploadsLock);
    ReleaseFinishedUploads();
    // The reference from Create passes to the list, which releases it later.
    InFlightUploads().push_back(request);
}

void WaitForCrashReportUploads(double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;)
    {
        {
            Mutex::AutoLock lock(s_UploadsLock);
            // Tested before the deadline, so even a timeout of 0 lets finished requests go first.
            if (ReleaseFinishedUploads() == 0)
                return;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                // Past the time the quit can give them: the manager's stop
                // aborts them; the list only lets them go.
                for (ZeruzWebRequest* request : InFlightUploads())
                    request->Release();
                InFlightUploads().clear();
                return;
            }
        }
        // Sleeps with the lock given back, so other threads can still post between two polls.
        Thread::Sleep(0.005);
    }
}
