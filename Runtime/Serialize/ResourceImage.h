// A resource file ("resG", "res") beside a serialized file, read whole into
// one 16-byte-aligned block so objects' streamed data can point into it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ResourceImage
{
    uint8_t* data = nullptr;
    size_t size = 0;
};

// The kinds in the order the readers keep them.
enum ResourceImageKind : int
{
    kResourceImageGPU = 0,    // ".resG"
    kResourceImageMain = 1,   // ".res"
    kResourceImageStream = 2, // ".resS": never preloaded
    kResourceImageKindCount = 3,
};

// Null when the file cannot be opened; a short read logs "Resource image
// couldn't be loaded completely" and yields null.
ResourceImage* LoadResourceImage(const std::string& path);
void DestroyResourceImage(ResourceImage* image);
