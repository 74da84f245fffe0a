// A test script that types its keys into the on-screen keyboard while one
// is open, one key a frame, as the user's taps on the keys would, and two
// frames after the last key logs where the generator of the label it
// watches placed the glyphs: "[KeyboardTypist] glyphs x0 y0 x1 y1 <text>",
// in world units (screen pixels, y up, on an overlay canvas).
#include <algorithm>
#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "ui/Core/Text.h"

namespace PlayerTests
{
struct KeyboardTypist : ZeruzEngine::MonoBehaviour
{
    rt::Ref<System::String> m_Keys;
    rt::Ref<ZeruzUI::Text> m_Label;
    int32_t m_Typed;
    int32_t m_FramesAfter;

    static void Say(const std::string& text) { ZeruzEngine::Debug::Log(rt::NewString(("[KeyboardTypist] " + text).c_str())); }

    void Update()
    {
        const int32_t n = m_Keys.IsNull() ? 0 : m_Keys->get_Length();
        if (m_Typed < n)
        {
            // The player's keyboard model takes the key at its editor's
            // caret when a keyboard is open and visible.
            typedef int32_t TypeFn(int32_t);
            const char16_t key = m_Keys->Chars()[m_Typed];
            if (ZERUZ_INTERNAL_CALL(TypeFn, "PlayerTests.KeyboardTypist::TypeOnKeyboard(System.Char)")(key) != 0)
            {
                ++m_Typed;
                Say(std::string("typed ") + static_cast<char>(key));
            }
            return;
        }
        if (n == 0 || ++m_FramesAfter != 2 || m_Label.IsNull())
            return;
        rt::Ref<ZeruzEngine::TextGenerator> gen = m_Label->get_generator();
        rt::Ref<ZeruzEngine::TextGenerator::VertexList> verts = gen->get_verts();
        const float ppu = m_Label->get_pixelsPerUnit();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int32_t i = 0; i < verts->get_Count(); ++i)
        {
            const ZeruzEngine::Vector3 p = verts->get_Item(i).position;
            const ZeruzEngine::Vector3 w = m_Label->get_rectTransform()->TransformPoint(ZeruzEngine::Vector3(p.x / ppu, p.y / ppu, 0));
            x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
        }
        char line[160];
        std::snprintf(line, sizeof line, "glyphs %.2f %.2f %.2f %.2f ", x0, y0, x1, y1);
        Say(line + rt::ToUtf8(m_Label->get_text().Get()));
    }

    ZERUZ_CLASS(KeyboardTypist, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "KeyboardTypist")
    {
        b.Field("m_Keys", &KeyboardTypist::m_Keys).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Label", &KeyboardTypist::m_Label).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Typed", &KeyboardTypist::m_Typed, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_FramesAfter", &KeyboardTypist::m_FramesAfter, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&KeyboardTypist::Update>("Update");
    }
};
}  // namespace PlayerTests

ZERUZ_REGISTER(PlayerTests::KeyboardTypist)
