/*
 * Keeps one render texture view alive between Start and OnDestroy. The view handle is the state
 * the three callbacks share, and it is null outside that span.
 */
#include "game/actors/DemoRenderTextureView.h"

namespace Game
{
void DemoRenderTextureView::Start()
{
    rt::Ref<RenderTextureSettings> settings = rt::New<RenderTextureSettings>();
    settings->m_iWidth = m_iWidth;
    settings->m_iHeight = m_iHeight;
    settings->m_bScaleWithScreen = m_bScaleWithScreen;
    // The constructor is handed the settings object, so its three values are filled in first.
    m_hView = rt::New<RenderTextureView>(settings);
    m_hView->Setup(nullptr, m_hDisplay, m_hSource);
    m_hView->Activate();
}

void DemoRenderTextureView::Update()
{
    if (m_hView != nullptr)
        m_hView->Update();
}

void DemoRenderTextureView::OnDestroy()
{
    // The handle is still null if Start has not run.
    if (m_hView != nullptr)
        m_hView->Release();
    m_hView = nullptr;
}
}  // namespace Game

void Game::DemoRenderTextureView::rt_Describe(rt::ClassBuilder<DemoRenderTextureView>& b)
{
    // The view is made at run time and so is not serialized; the fields above it are the scene's
    // own settings.
    b.Field("m_hDisplay", &DemoRenderTextureView::m_hDisplay)
        .Field("m_hSource", &DemoRenderTextureView::m_hSource)
        .Field("m_iWidth", &DemoRenderTextureView::m_iWidth)
        .Field("m_iHeight", &DemoRenderTextureView::m_iHeight)
        .Field("m_bScaleWithScreen", &DemoRenderTextureView::m_bScaleWithScreen)
        .Field("m_hView", &DemoRenderTextureView::m_hView, rt::kFieldNotSerialized)
        .Method<&DemoRenderTextureView::Start>("Start")
        .Method<&DemoRenderTextureView::Update>("Update")
        .Method<&DemoRenderTextureView::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::DemoRenderTextureView)
