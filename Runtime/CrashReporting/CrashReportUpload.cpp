#include "Runtime/CrashReporting/CrashReportUpload.h"

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Logging/LogAssert.h"

core::string MakeCrashReportUploadUrl(const core::string& serviceBaseUrl, const core::string& cloudProjectId)
{
    static const char kHex[] = "0123456789ABCDEF";
    core::string url(serviceBaseUrl.c_str(), serviceBaseUrl.size(), kMemCrashReporter);
    url.append("/api/v2/projects/");
    for (char ch : cloudProjectId)
    {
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
    request->Release();
}
