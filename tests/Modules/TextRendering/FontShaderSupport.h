// The shader side of the text drawing tests, apart from the texture headers
// (the two declare the texture dimension each): the project's text shader
// packed from data/shaders, the error shader as the runtime default, and a
// font material over a glyph texture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Object;

struct FontShaderObjects
{
    std::vector<Object*> owned;  // shaders, the material and the script mapper
    int32_t material = 0;
};

// The shaders are read for the GLES 3 renderer; false with the packer's
// message when one cannot be packed.
bool MakeFontShaderObjects(int32_t textureID, float r, float g, float b, FontShaderObjects& out, std::string& error);
void DestroyFontShaderObjects(FontShaderObjects& objects);
