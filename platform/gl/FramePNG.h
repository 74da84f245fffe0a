// Presented frames as PNG files (RGBA, 8 bits per channel).
#pragma once
#include "platform/gl/EAGLLayer.h"

#include <string>

// Writes the frame; false with a reason when the frame is empty or
// malformed, or the file cannot be written.  A failed write leaves no
// partial file under the name.
bool WriteFramePNG(const EAGLFrame& frame, const std::string& path, std::string& error);
