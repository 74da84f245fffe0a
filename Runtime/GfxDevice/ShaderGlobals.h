// The global shader properties' texture setter as the device uses it: render
// passes bind their input attachments under the "_ZeruzFBInput" names.  The
// texture library installs the setter that binds into the global sheet;
// without it (device-only programs and tests) the bindings are kept here.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

typedef void (*GlobalShaderTextureSetter)(FastPropertyName name, TextureID texture);
void SetGlobalShaderTextureSetter(GlobalShaderTextureSetter setter);
void SetGlobalShaderTexture(FastPropertyName name, TextureID texture);
// The texture last bound under the name through the default store.
TextureID GetGlobalShaderTexture(FastPropertyName name);
