// Shader descriptions packed from GLSL by the project's shader packer and
// read back the way the GLES device's renderer reads them, for the tests
// that draw with real shaders on Mesa.  Apart from MesaGfxDevice.h: the
// shader headers name texture kinds the texture classes name again.
#pragma once
#include <string>

class ScriptMapper;
class Shader;

// The description at `path` packed and read back, awake; nullptr with the
// packer's reason in `error` when it does not pack.  The caller owns it.
Shader* ReadPackedGlesShader(const std::string& path, std::string& error);
// The same, read for the given renderer type (11 GLES 3, 16 Metal).
Shader* ReadPackedShaderForRenderer(const std::string& path, int renderer, std::string& error);
// The GLES one, with a test failure naming the file when it does not pack.
Shader* PackGlesTestShader(const std::string& path);

// The path of a description under data/shaders of the source tree.
std::string DataShaderPath(const std::string& name);

// A script mapper made the manager context's, so that shaders are found by
// name; Remove takes it out of the context and destroys it (null: only the
// context's pointer is cleared).
ScriptMapper* InstallTestScriptMapper();
void RemoveTestScriptMapper(ScriptMapper* mapper);
