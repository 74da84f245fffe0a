/*
 * Collects shader values for a group of renderers in one shared block and hands it to them in
 * Apply. The value setters and Add calls change the block or the entry list and raise m_dirty;
 * Apply returns at once while that flag is down and lowers it after a push. Writing the watched
 * float by id also selects the texture mode, and m_textureMode holds the mode of the last push, so
 * Apply can tell a switch from a repeat.
 */
#include "game/scene/RendererPropertyBlock.h"

#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The renderer must not be null, since its material is read at once. HasProperty is asked first so
// that GetTexture runs only on materials that have the property.
RendererEntry RendererEntry::Make(Ref<Z::Renderer> renderer)
{
    RendererEntry e;
    e.m_hRenderer = renderer;
    Ref<Z::Material> material = renderer->get_sharedMaterial();
    const int32_t id = ShaderPropertyIds::Get(RendererPropertyBlock::kTextureProperty);
    if (material != nullptr && material->HasProperty(id))
        e.m_hTexture = material->GetTexture(id);
    return e;
}

void RendererPropertyBlock::Ctor()
{
    m_hEntries = rt::New<List<RendererEntry>>(4);
    m_hBlock = rt::New<Z::MaterialPropertyBlock>();
    m_trackedValue = -1.0f;
    m_textureMode = kTextureUntouched;
    // The white texture is static: the first block constructed fetches it and later ones share it.
    if (s_hWhiteTexture == nullptr)
        s_hWhiteTexture = Z::Texture2D::get_whiteTexture();
}

void RendererPropertyBlock::Ctor(Ref<Z::Renderer> first)
{
    Ctor();
    m_hEntries->Add(RendererEntry::Make(first));
}

void RendererPropertyBlock::AddRenderer(Ref<Z::Renderer> renderer)
{
    m_dirty = true;
    m_hEntries->Add(RendererEntry::Make(renderer));
}

void RendererPropertyBlock::AddRenderers(Ref<List<Ref<Z::Renderer>>> renderers)
{
    m_dirty = true;
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
        m_hEntries->Add(RendererEntry::Make(renderers->get_Item(i)));
}

bool RendererPropertyBlock::ContainsRenderer(Ref<Z::Renderer> renderer)
{
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
        if (Z::Object::op_Equality(m_hEntries->_items->data()[i].m_hRenderer.Get(), renderer.Get()))
            return true;
    return false;
}

void RendererPropertyBlock::Clear()
{
    // With the flag down, Apply pushes nothing until a setter or an Add call raises it again.
    m_dirty = false;
    m_hEntries->Clear();
    m_hBlock->Clear();
}

void RendererPropertyBlock::SetFloat(int32_t id, float value)
{
    m_dirty = true;
    // Only a write by id is watched, so callers that want the texture to follow the value must use
    // this overload. Once on, tracking stays on, even through Clear.
    if (id == ShaderPropertyIds::Get(kTrackedProperty))
    {
        m_trackedValue = value;
        m_tracking = true;
    }
    m_hBlock->SetFloat(id, value);
}

void RendererPropertyBlock::SetFloat(Ref<System::String> name, float value)
{
    m_dirty = true;
    m_hBlock->SetFloat(name, value);
}

void RendererPropertyBlock::SetColor(int32_t id, Z::Color value)
{
    m_dirty = true;
    m_hBlock->SetColor(id, value);
}

void RendererPropertyBlock::SetColor(Ref<System::String> name, Z::Color value)
{
    m_dirty = true;
    m_hBlock->SetColor(name, value);
}

void RendererPropertyBlock::SetVector(int32_t id, Z::Vector4 value)
{
    m_dirty = true;
    m_hBlock->SetVector(id, value);
}

void RendererPropertyBlock::SetVector(Ref<System::String> name, Z::Vector4 value)
{
    m_dirty = true;
    m_hBlock->SetVector(name, value);
}

void RendererPropertyBlock::SetTexture(int32_t id, Ref<Z::Texture> value)
{
    m_dirty = true;
    m_hBlock->SetTexture(id, value);
}

void RendererPropertyBlock::SetTexture(Ref<System::String> name, Ref<Z::Texture> value)
{
    m_dirty = true;
    m_hBlock->SetTexture(name, value);
}

int32_t RendererPropertyBlock::GetTextureMode()
{
    if (!m_tracking)
        return kTextureUntouched;
    // Not a number is not above 0.
    return m_trackedValue > 0.0f ? kTextureOwn : kTextureWhite;
}

void RendererPropertyBlock::SetWhiteTexture()
{
    m_hBlock->SetTexture(ShaderPropertyIds::Get(kTextureProperty), s_hWhiteTexture);
}

void RendererPropertyBlock::Apply()
{
    if (!m_dirty)
        return;
    int32_t mode = GetTextureMode();
    // Runs only on the switch into white, before the loop, so the first renderer already receives
    // it. The negated test sends not-a-number the same way as GetTextureMode does.
    if (m_tracking && !(m_trackedValue > 0.0f) && m_textureMode != kTextureWhite)
    {
        SetWhiteTexture();
        mode = kTextureWhite;
    }
    const int32_t textureId = ShaderPropertyIds::Get(kTextureProperty);
    const int32_t count = m_hEntries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const RendererEntry& e = m_hEntries->_items->data()[i];
        // Only the pass that changes into mode 1 hands each renderer its
        // own texture, right before it receives the block.
        if (mode == kTextureOwn && m_textureMode != kTextureOwn && e.m_hTexture != nullptr)
            m_hBlock->SetTexture(textureId, e.m_hTexture);
        e.m_hRenderer->SetPropertyBlock(m_hBlock);
    }
    // Stored after the loop because each entry compares the old mode with the new one. When the
    // value goes from 0 to 0.5, m_textureMode is still 2 and mode is 1 for every entry; storing it
    // earlier would stop the textures from being handed out.
    m_textureMode = mode;
    m_dirty = false;
}
}  // namespace Game

ZERUZ_REGISTER(Game::RendererEntry)
ZERUZ_REGISTER(Game::RendererPropertyBlock)
