// The bytes of an http or https URL as they arrive: a download through
// platform/net whose reads wait for the bytes they ask for.
#pragma once
#include "platform/video/MediaFile.h"

#include <memory>
#include <string>

namespace video
{
bool IsHttpURL(const std::string& url);
// Starts the download and waits for its response (at most the request's
// idle time-out); null with the reason in `error` when it fails, answers
// other than 200 or gives no length.
std::shared_ptr<ByteSource> OpenHttpSource(const std::string& url, std::string* error);
}
