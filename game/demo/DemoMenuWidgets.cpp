/*
 * Sets up a handful of menu widgets once with fixed colours, alphas and a texture offset, then
 * keeps them on screen each frame. Start initialises each scene widget before colouring it, and
 * builds the digit counter from the sizes and textures held in this script's fields. After that,
 * Update advances only the label, and LateUpdate draws the front end's texts.
 */
#include "game/demo/DemoMenuWidgets.h"

#include "game/demo/DemoLog.h"
#include "game/frontend/FrontEndController.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoMenuWidgets::Start()
{
    // Orange at half the first alpha factor.
    m_hTinted->Init();
    m_hTinted->SetColor(1.0f, 0.5f, 0.25f, 1.0f);
    m_hTinted->SetAlphaA(0.5f);
    // A two-texel strip shown half at a time: scrolled to its dark half.
    m_hScrolled->Init();
    // The offset is a fraction of the texture's width: 0.5 of two texels moves the strip by one
    // texel.
    m_hScrolled->SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    m_hScrolled->SetTextureOffset(0.5f, 0.0f);
    // Blue whose own alpha (0.5) and both factors (0.5 each) fade it.
    m_hFaded->Init();
    m_hFaded->SetColor(0.0f, 0.0f, 1.0f, 0.5f);
    m_hFaded->SetAlphaA(0.5f);
    m_hFaded->SetAlphaB(0.5f);
    m_hLabel->Init();
    m_hLabel->SetColor(1.0f, 1.0f, 0.0f, 1.0f);
    // Cyan digits at half alpha, centred under the label.
    Ref<MenuDigitSettings> settings = MenuDigitCounter::GetSettings();
    // These settings and the digit prefab below are reached through the class, not through a
    // counter, so they are filled in before the counter is constructed.
    settings->m_digitWidth = m_digitWidth;
    settings->m_digitHeight = m_digitHeight;
    settings->m_fSpacing = m_fDigitSpacing;
    settings->m_hTexture = m_hDigitAtlas;
    MenuDigitCounter::s_hDigitPrefab = m_hDigitQuad;
    m_hCounter = rt::New<MenuDigitCounter>(get_gameObject(), rt::NewString("Counter"), 2, 0.0f, 0.0f);
    m_hCounter->SetValue(m_digitValue, false);
    m_hCounter->SetColor(0.0f, 1.0f, 1.0f, 1.0f);
    m_hCounter->SetAlpha(0.5f);
    DemoLogF(kLogPrefix, "widgets set frame=%d", static_cast<int>(Z::Time::get_frameCount()));
}

void DemoMenuWidgets::Update() { m_hLabel->Animate(false, false, Z::Time::get_deltaTime(), 1.0f); }

// Drawing waits for LateUpdate, which the engine runs after Update, so the label has already been
// animated for this frame.
void DemoMenuWidgets::LateUpdate() { FrontEndController::DrawTexts(); }
}  // namespace Game

// The counter alone is marked private, since Start creates it; the other fields are read by Start
// or Update without being assigned here, so they must be filled in beforehand.
void Game::DemoMenuWidgets::rt_Describe(rt::ClassBuilder<DemoMenuWidgets>& b)
{
    b.Field("m_hTinted", &DemoMenuWidgets::m_hTinted)
        .Field("m_hScrolled", &DemoMenuWidgets::m_hScrolled)
        .Field("m_hFaded", &DemoMenuWidgets::m_hFaded)
        .Field("m_hLabel", &DemoMenuWidgets::m_hLabel)
        .Field("m_hDigitQuad", &DemoMenuWidgets::m_hDigitQuad)
        .Field("m_hDigitAtlas", &DemoMenuWidgets::m_hDigitAtlas)
        .Field("m_digitWidth", &DemoMenuWidgets::m_digitWidth)
        .Field("m_digitHeight", &DemoMenuWidgets::m_digitHeight)
        .Field("m_fDigitSpacing", &DemoMenuWidgets::m_fDigitSpacing)
        .Field("m_digitValue", &DemoMenuWidgets::m_digitValue)
        .Field("m_hCounter", &DemoMenuWidgets::m_hCounter, rt::kFieldPrivate)
        .Method<&DemoMenuWidgets::Start>("Start")
        .Method<&DemoMenuWidgets::Update>("Update")
        .Method<&DemoMenuWidgets::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoMenuWidgets)
