// The native record of a GUI style: a background and text colour per
// interaction state, borders, margins, padding and overflow, the font and
// the placing of text and image; its drawing inside the current clip and
// the measurements the managed layout sizes controls with.
//
// Thread rule: main thread only (GUI code).
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Math/Color.h"

struct GUIState;

struct GUIStyleState
{
    int32_t m_Background = 0;  // texture instance ID
    ColorRGBAf m_TextColor{0, 0, 0, 1};
};

struct RectOffset
{
    int32_t m_Left = 0, m_Right = 0, m_Top = 0, m_Bottom = 0;
};

// What the engine sees of a GUI content.
struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    int32_t image = 0;  // texture instance ID
};

enum ImagePosition : int32_t
{
    kImageBeforeText = 0,
    kImageOverText = 1,
    kImageAlone = 2,
    kTextAlone = 3,
};

struct GUIStyle
{
    enum StateIndex
    {
        kNormal = 0,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    enum OffsetIndex
    {
        kBorder = 0,
        kMargin,
        kPadding,
        kOverflow,
        kOffsetCount
    };

    std::string m_Name;
    GUIStyleState m_States[kStateCount];
    RectOffset m_Offsets[kOffsetCount];
    int32_t m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = kImageBeforeText;
    GUIPoint m_ContentOffset;
    GUIPoint m_ClipOffset;
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    const RectOffset& Border() const { return m_Offsets[kBorder]; }
    const RectOffset& Padding() const { return m_Offsets[kPadding]; }
    const RectOffset& Overflow() const { return m_Offsets[kOverflow]; }

    void Draw(GUIState& state, GUIRect rect, const GUIContent& content, bool hover, bool active, bool on, bool keyboardFocus) const;
    void DrawWithControlID(GUIState& state, const GUIRect& rect, const GUIContent& content, int32_t controlID, bool on) const;
    GUIPoint CalcSizeWithConstraints(GUIState& state, const GUIContent& content, GUIPoint constraints) const;
    float CalcHeight(GUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    float GetLineHeight() const;

    // Which state draws for these flags (index into m_States).
    int ChooseState(const GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const;
    // The placed image and text rects inside the content rect.
    void PlaceContent(const GUIRect& contentRect, GUIPoint imageSize, GUIPoint textSize, GUIRect& imageRect, GUIRect& textRect,
                      GUIPoint& contentSize) const;
};

void SetMouseTooltip(GUIState& state, const std::u16string& tooltip);

// Whether an instance ID names a live texture, and its size.
bool GetGUITextureSize(int32_t textureInstanceID, GUIPoint& size);
