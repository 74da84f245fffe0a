// Compute shaders packed from one GLSL 450 source: each kernel named by a
// "#pragma kernel NAME" line is the source compiled with "#define NAME";
// a GLES variant (renderer 11, levels 3 and 4, GLSL ES 3.10 text) and a
// Metal variant (renderer 16: Metal source with the entry "computeMain" and
// its GLSL ES twin, followed by the three 32-bit threadgroup sizes, with
// the resources the packer resolved) are added to the asset.
#pragma once
#include <string>
#include <vector>

class ComputeShader;

bool PackComputeShader(const std::string& source, const std::vector<std::string>& kernels, ComputeShader& shader, std::string& error);
// The kernels of the "#pragma kernel" lines of a source file.
bool PackComputeShaderFile(const std::string& path, ComputeShader& shader, std::string& error);
