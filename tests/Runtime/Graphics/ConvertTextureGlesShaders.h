// The shader side of the conversion tests on GLES, apart from the texture
// headers (the shader headers name their texture kinds alike): the blit
// shaders packed from data/shaders into a script mapper of their own.  Used
// by the tests and the conversion bench.
#pragma once

void RegisterConvertGlesShaderClasses();
#include <string>

// Packs the error, copy and conversion blit shaders from the source tree's
// data/shaders, read for a renderer (11 GLES, 16 Metal); false with the
// reason when one fails.
bool LoadConvertGlesShaders(const std::string& sourceDir, std::string& error, int renderer = 11);
// Destroys the blit materials made from them, the shaders and the mapper.
void UnloadConvertGlesShaders();
