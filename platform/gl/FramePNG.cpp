#include "platform/gl/FramePNG.h"

#include <cstdio>
#include <png.h>

bool WriteFramePNG(const EAGLFrame& frame, const std::string& path, std::string& error)
{
    if (frame.width <= 0 || frame.height <= 0)
    {
        error = "no frame was presented";
        return false;
    }
    if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4)
    {
        error = "the frame's pixel data does not match its size";
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // Written beside the destination, then renamed over it, so a reader
    // never sees half a file.
    const std::string temporary = path + ".tmp";
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, frame.pixels.data(), 0, nullptr))
    {
        error = std::string("cannot write ") + path + ": " + image.message;
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = std::string("cannot write ") + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
