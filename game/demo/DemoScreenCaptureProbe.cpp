/*
 * Repaints a one-pixel texture in each Update and stretches it over a square in OnPostRender,
 * while the same update counter decides when screenshots are requested.
 */
#include "game/demo/DemoScreenCaptureProbe.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.ScreenCaptureModule/ScreenCapture.h"

namespace Game
{
void DemoScreenCaptureProbe::Update()
{
    ++updates;
    if (!mark)
        mark = rt::New<ZeruzEngine::Texture2D>(1, 1);
    // Update 4 gives a red of 64/255 and update 15 gives 240/255; from 16 on the value is above 1.
    mark->SetPixel(0, 0, ZeruzEngine::Color(static_cast<float>(updates * 16) / 255.0f, 0.0f, 1.0f, 1.0f));
    // SetPixel changes only the CPU copy; Apply uploads it for drawing.
    mark->Apply();
    if (updates == 4)
    {
        ZeruzEngine::ScreenCapture::CaptureScreenshot(rt::NewString("first.png"));
        ZeruzEngine::ScreenCapture::CaptureScreenshot(rt::NewString("shot.png"));
        ZeruzEngine::Debug::Log(rt::NewString(("Capture probe: requested at update " + std::to_string(updates)).c_str()));
    }
    else if (updates == 6)
    {
        ZeruzEngine::ScreenCapture::CaptureScreenshot(rt::NewString("super.png"), 2);
        ZeruzEngine::Debug::Log(rt::NewString("Capture probe: super size 2 at update 6"));
    }
}

void DemoScreenCaptureProbe::OnPostRender()
{
    // The texture is made in Update, so a render before that draws nothing.
    if (mark)
        ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(16.0f, 16.0f, 32.0f, 32.0f), mark);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoScreenCaptureProbe)
