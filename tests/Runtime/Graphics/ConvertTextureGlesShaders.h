// The shader side of the conversion tests on GLES, apart from the texture
// headers (the shader headers name their texture kinds alike): the blit
// shaders packed from data/shaders into a script mapper of their own.
#pragma once

void RegisterConvertGlesShaderClasses();
// Packs the error, copy and conversion blit shaders; false when one fails.
bool LoadConvertGlesShaders();
// Destroys the blit materials made from them, the shaders and the mapper.
void UnloadConvertGlesShaders();
