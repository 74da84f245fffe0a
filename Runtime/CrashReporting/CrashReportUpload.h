// Posting a crash or exception report to the project's report service.
#pragma once
#include "Runtime/CrashReporting/CrashReport.h"
#include "Runtime/Strings/String.h"

// "<base>/api/v2/projects/<project>/reports"; the project id is
// percent-escaped (every byte but letters, digits, '-', '_', '.' and '~').
core::string MakeCrashReportUploadUrl(const core::string& serviceBaseUrl, const core::string& cloudProjectId);

// Posts the report's JSON document and lets the request finish on its own:
// no response is read.  When no request can be made (the web-request
// manager is not running) the report is dropped quietly.
void UploadCrashReport(const CrashReport& report, const core::string& uploadUrl);

// Waits until every report posted so far has been sent (or has failed), at
// most `timeoutSeconds`: the player's quit flushes its reports just before
// the web-request manager stops, which aborts what is still running.
void WaitForCrashReportUploads(double timeoutSeconds);
