// Hands a texture to a canvas renderer, kept apart from the shader headers
// (their texture kinds clash with the texture classes).
#include "Runtime/Graphics/Texture.h"
#include "Runtime/UI/CanvasRenderer.h"

void SetCanvasTestTexture(UI::CanvasRenderer& renderer, Object* texture) { renderer.SetTexture(dynamic_cast<Texture*>(texture)); }
