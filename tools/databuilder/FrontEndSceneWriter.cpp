// zeruz-frontend-scene TITLE OUT: the title scene's description TITLE with
// the front end's objects added to its first file, written to OUT for the
// data builder.  The objects carry the front end's own names for their roles
// (the controller's tables), so the scene and the code cannot drift apart:
// the scene camera drawing the menu stage into the scene texture, the screen
// quad on the "Menu" layer, the title page with its eight layouts, the 23
// (or 26) song pages with their music and the twenty panels with their touch twins and the three
// lists' entries and choices.  Script components take the script assets the
// bundle's managers list (MonoScripts 860-864, the front end's own 1520,
// the backdrops' 2090);
// local ids start at 300000.  The front end's component carries the
// title start's wipe (its two masks and ramp drawn here), the title page
// its logo and its menu's labels, each song page a plate and a caption.
// With --pause-labels after OUT the pause column's five labels draw their
// names in the menu's font; with --second-set the second set's pages 24 to
// 26 follow the first set's; with --no-preview-page N song page N has no
// preview clip; with --start-fade S each song page stages its level's
// start as a fade of S seconds from its background colour; with
// --page-colours song page 2 has a base colour and the menus a beat
// colour, which the page's sprites, texts and digits take.  Each song page
// also shows its picture tile, a cell of the front end's picture sheets,
// which are written as PNG files beside OUT and taken in as their bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/frontend/FrontEndController.h"

namespace
{
using FE = Game::FrontEndController;

// Script assets of the managers, by local id in globalgamemanagers.
constexpr int kMenuQuadScript = 860, kMenuTextScript = 861, kSongSettingsScript = 862, kOptionSelectorScript = 863, kScreenAnchorScript = 864;
constexpr int kMenuColoursScript = 869, kMenuTileScript = 870, kSheetLoaderScript = 871;
// The sign wheel's plain stand-in panel, which carries a tint.
constexpr int kPlainPanel = 18;
constexpr int kFrontEndScript = 1520;
constexpr int kBackdropScript = 2090;
// The labels' font in the default resources (the second external file).
constexpr const char kFontRef[] = "2:10102";
constexpr const char kFontTextureRef[] = "2:10103";
// The title menu's six options in scene order.
const char* const kTitleOptionTexts[6] = {"SETTINGS", "START", "SECOND SET", "SIGNS", "LOCKED", "EXTRAS"};
// The touch buttons' labels, by button number.
const char* const kTitleButtonTexts[4] = {"SIGNS", "SECOND SET", "SETTINGS", "START"};
// The menu lies on the default layer, the one the scene camera draws (the
// flow's overlay and HUD layers are their own cameras'); the screen quad
// on the menu layer, which only the display camera draws.
constexpr int kMenuLayer = 12;
// The carousel's position dots, in menu units.
constexpr int kDotSize = 12;

// The picture sheets: 3 x 3 cells of kSheetCell pixels each, enough sheets
// for every song page's cell (page p shows cell p - 1).
constexpr int kSheetCell = 16, kSheetCount = (Game::FrontEndController::kSpecialPage + 8) / 9;

// Cell c of sheet s: a plain colour of its own, so a picture tells them apart.
void SheetCellColour(int s, int c, uint8_t rgb[3])
{
    rgb[0] = uint8_t(200 - 20 * c);
    rgb[1] = uint8_t(60 + 15 * c);
    rgb[2] = uint8_t(40 + 90 * s);
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// Sheet s as an RGBA PNG, its image data in one stored (uncompressed)
// deflate block: the rows are small enough for one.
std::string SheetPng(int s)
{
    constexpr int side = 3 * kSheetCell;
    std::string raw;
    for (int y = 0; y < side; ++y)
    {
        raw += char(0);
        for (int x = 0; x < side; ++x)
        {
            uint8_t rgb[3];
            // Row 0 of the file is the sheet's top: cells 0 to 2.
            SheetCellColour(s, (y / kSheetCell) * 3 + x / kSheetCell, rgb);
            raw += char(rgb[0]), raw += char(rgb[1]), raw += char(rgb[2]), raw += char(255);
        }
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw)
        a = (a + c) % 65521u, b = (b + a) % 65521u;
    const uint16_t length = uint16_t(raw.size());
    std::string z = {char(0x78), char(0x01), char(0x01), char(length & 0xFF), char(length >> 8), char(~length & 0xFF), char((~length >> 8) & 0xFF)};
    z += raw;
    PutBig32(z, (b << 16) | a);
    const auto chunk = [](std::string& png, const char* type, const std::string& data) {
        PutBig32(png, uint32_t(data.size()));
        const std::string body = type + data;
        png += body;
        PutBig32(png, Crc32(body));
    };
    std::string header;
    PutBig32(header, side);
    PutBig32(header, side);
    header += {char(8), char(6), char(0), char(0), char(0)};
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

class SceneWriter
{
public:
    std::ostringstream out;
    // What joins the scene's second file, its shared assets.
    std::ostringstream shared;

    // The menu's shared look: one quad mesh, one white texture, the menu
    // quad shader's material, a second one tinted for the stage's backdrop.
    void WriteShared()
    {
        out << "object " << kShader << " Shader\npack data/shaders/MenuQuad.shader\n";
        out << "object " << kWhite << " Texture2D\nname FrontEndWhite\nsize 4 4\nformat 4\nmips 0\npattern solid 255 255 255 255\n";
        out << "object " << kMesh << " Mesh\nname FrontEndQuad\nreadable 1\nvertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0\n"
            << "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";
        out << "object " << kPauseButtonMesh << " Mesh\nname FrontEndPauseButton\nreadable 1\nvertices -300 -45 0 300 -45 0 -300 45 0 300 45 0\n"
            << "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";
        out << "object " << kMaterial << " Material\nname FrontEndQuad\nshader " << kShader << "\ntexture _MainTex " << kWhite << "\n";
        out << "object " << kBackdropMaterial << " Material\nname FrontEndBackdrop\nshader " << kShader << "\ntexture _MainTex " << kWhite
            << "\ncolor _MenuColor 0.9 0.6 0.1 1\n";
        // The screen quad shows the menu's picture through the screen
        // wipes' masks.
        out << "object " << kWipeShader << " Shader\npack data/shaders/MenuWipe.shader\n";
        out << "object " << kScreenMaterial << " Material\nname FrontEndScreen\nshader " << kWipeShader << "\ntexture _MainTex " << kWhite << "\n";
        // The title page's logo; the title start wipe's masks (a plain
        // rectangle and a soft round spot) and its ramp, clamped at their
        // edges so the ramp's ends read 0 and 1.
        out << "object " << kLogo << " Texture2D\nname FrontEndLogo\nsize 128 128\nformat 4\nmips 0\nwrap 1\npattern logo\n";
        out << "object " << kMaskA << " Texture2D\nname FrontEndWipeMaskA\nsize 4 4\nformat 4\nmips 0\nwrap 1\npattern solid 255 255 255 255\n";
        out << "object " << kMaskB << " Texture2D\nname FrontEndWipeMaskB\nsize 64 64\nformat 4\nmips 0\nwrap 1\npattern soft\n";
        out << "object " << kRamp << " Texture2D\nname FrontEndWipeRamp\nsize 128 1\nformat 4\nmips 0\nwrap 1\npattern ramp\n";
        out << "object " << kPlate << " Texture2D\nname FrontEndSongPlate\nsize 4 4\nformat 4\nmips 0\npattern solid 40 160 80 255\n";
        out << "object " << kTextShader << " Shader\npack data/shaders/MenuText.shader\n";
        out << "object " << kTextMaterial << " Material\nname FrontEndText\nshader " << kTextShader << "\ntexture _MainTex " << kFontTextureRef << "\n";
        // The segmented logo's parts: one material each, naming its band of
        // the logo's rows, top part first (the emblem copies them and hands
        // them the logo).
        if (m_EmblemLogo)
        {
            out << "object " << kEmblemShader << " Shader\npack data/shaders/MenuEmblem.shader\n";
            for (int i = 0; i < kEmblemParts; ++i)
                out << "object " << kEmblemMaterial + i << " Material\nname FrontEndEmblemPart" << i + 1 << "\nshader " << kEmblemShader
                    << "\ncolor _EmblemRows " << EmblemRow(i + 1) << " " << EmblemRow(i) << " 0 0\n";
        }
        // The picture tiles' look and the picture sheets' bytes.
        out << "object " << kTileShader << " Shader\npack data/shaders/MenuTile.shader\n";
        out << "object " << kTileMaterial << " Material\nname FrontEndTile\nshader " << kTileShader << "\n";
        for (int k = 0; k < kSheetCount; ++k)
            out << "object " << kSheetText + k << " TextAsset\nname FrontEndSheet" << k + 1 << "\nbytes " << SheetPath(k) << "\n";
    }

    // Where sheet k's PNG file lies: beside the scene's description.
    std::string SheetPath(int k) const { return m_SheetPrefix + std::to_string(k + 1) + ".png"; }
    std::string m_SheetPrefix;

    // A label in the menu's font.
    int Label(const std::string& name, int parent, const std::string& text, int size, const std::string& transformFields = "")
    {
        const int t = Node(name, parent, transformFields);
        Script(kMenuTextScript, "field m_hSourceText " + text + "\nfield m_hPresetFont " + kFontRef + "\nfield m_presetSize " + std::to_string(size) +
                                    "\nfield m_presetAnchor 4\nfield m_hPresetMaterial " + std::to_string(kTextMaterial) + "\n");
        End();
        return t;
    }
    // A quad widget of the given texture and size (the unit quad scaled).
    int Picture(const std::string& name, int parent, int texture, int width, int height, const std::string& position)
    {
        const int t = Node(name, parent, position + "scale " + std::to_string(width) + " " + std::to_string(height) + " 1\n");
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
        Script(kMenuQuadScript, "field m_hTexture " + std::to_string(texture) + "\nfield m_size.x " + std::to_string(width) + "\nfield m_size.y " +
                                    std::to_string(height) + "\n");
        End();
        return t;
    }

    // A game object with its transform; returns the transform's id.
    int Node(const std::string& name, int parent, const std::string& transformFields = "", int layer = 0, bool active = true)
    {
        const int go = Next(), tr = Next();
        out << "object " << go << " GameObject\nname " << name << "\nactive " << (active ? 1 : 0) << "\n";
        if (layer != 0)
            out << "layer " << layer << "\n";
        out << "component " << tr << "\n";
        m_LastComponents.clear();
        m_TransformText = "object " + std::to_string(tr) + " Transform\n" + (parent != 0 ? "parent " + std::to_string(parent) + "\n" : "") + transformFields;
        return tr;
    }
    // A component of the last node: its class and fields.
    void Component(const std::string& cls, const std::string& fields)
    {
        const int id = Next();
        out << "component " << id << "\n";
        m_LastComponents += "object " + std::to_string(id) + " " + cls + "\n" + fields;
    }
    void Script(int script, const std::string& fields = "") { Component("MonoBehaviour", "script 1:" + std::to_string(script) + "\nenabled 1\n" + fields); }
    // Ends the last node: its transform and components after its header.
    void End()
    {
        out << m_TransformText << m_LastComponents;
        m_TransformText.clear();
        m_LastComponents.clear();
    }

    int Plain(const std::string& name, int parent, const std::string& fields = "")
    {
        const int t = Node(name, parent, fields);
        End();
        return t;
    }
    // A quad widget: mesh, renderer of the menu material, the quad script.
    int Sprite(const std::string& name, int parent, bool rendered = true, const std::string& transformFields = "")
    {
        const int t = Node(name, parent, transformFields);
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", std::string(rendered ? "" : "enabled 0\n") + "material " + std::to_string(kMaterial) + "\n");
        Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\n");
        End();
        return t;
    }
    int Text(const std::string& name, int parent, const std::string& source = "")
    {
        const int t = Node(name, parent);
        Script(kMenuTextScript, source.empty() ? "" : "field m_hSourceText " + source + "\n");
        End();
        return t;
    }
    void Variants(int parent)
    {
        Plain(FE::kTouchVariant, parent);
        Plain(FE::kPadVariant, parent);
    }

    void WriteCameraAndScreen()
    {
        Node(FE::kSceneCameraName, 0, "position 0 0 -1000\n");
        Component("Camera", "clear 2\nbackground 0.15 0.3 0.45 1\ncullingmask 1\northographic 1\nsize 540\nnear 0.3\nfar 2000\ndepth -2\n");
        End();
        Node(FE::kScreenQuadName, 0, "", kMenuLayer);
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kScreenMaterial) + "\n");
        End();
    }

    void WriteTitlePage(int root)
    {
        const int title = m_TitlePage = Plain(FE::kTitlePageName, root);
        const int touch = Plain(FE::kTouchVariant, title);
        const int pad = Plain(FE::kPadVariant, title);
        Text(FE::kTitleTextName, title, "TITLE");
        // The touch layout's four buttons, 600 x 90 each, two by two either
        // side of the wheel: the wheel submenu (left) and the first set
        // (right) below, the settings and the second set above, each with
        // its label.
        for (int b = 0; b < 4; ++b)
        {
            const int x = b == 0 || b == 2 ? -600 : 600, y = b == 1 || b == 2 ? -250 : -430;
            const int sprite = Node(FE::kTitleButtonNames[b], touch, "position " + std::to_string(x) + " " + std::to_string(y) + " 0\n");
            Component("MeshFilter", "mesh " + std::to_string(kPauseButtonMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kSkipOptionTexture) + "\nfield m_size.x 600\nfield m_size.y 90\n");
            End();
            Label(FE::kTitleButtonTextNames[b], sprite, kTitleButtonTexts[b], 48);
        }
        // Eight layouts; layout 3 holds the title menu's six options and
        // its spare node, each with its label.  They are the stick's wheel,
        // so they belong to the game-pad variant, which the touch layout
        // hides.
        for (int v = 0; v < 8; ++v)
        {
            const int layout = Plain(FE::kLayoutPrefix + std::to_string(v), pad);
            if (v != 3)
                continue;
            for (int j = 1; j <= 6; ++j)
                Label("Label", Plain(std::string(FE::kOptionPrefix) + "3" + FE::kOptionSeparator + "0" + std::to_string(j), layout), kTitleOptionTexts[j - 1], 48);
            Text("Label", Plain(FE::kSparePrefix + std::string("3"), layout));
        }
    }

    // Song page p: page 1 is the demo level's; the others carry level
    // numbers of their own.
    void WriteSongPage(int root, int p)
    {
        const int page = m_SongPages[p - 1] = Node("Song" + std::to_string(p), root);
        const std::string preview = p == m_NoPreviewPage ? "" : "\nfield m_hPreviewClip " + std::to_string(kPageMusic + p);
        Script(kSongSettingsScript, "field m_clearScore 500\nfield m_threshold0 3000\nfield m_threshold1 2000\nfield m_threshold2 1000\n"
                                    "field m_itemCount 3\nfield m_hTitleKey SONG " + std::to_string(p) + "\nfield m_levelNumber " +
                                        std::to_string(p) + "\nfield m_tempo " + std::to_string(PageTempo(p)) + preview +
                                        "\nfield m_fPreviewLength " + std::to_string(kIntroSeconds) +
                                        "\nfield m_fPreviewVolume 0.8\nfield m_hCueClipA " + std::to_string(kCueA) + "\nfield m_hCueClipB " +
                                        std::to_string(kCueB) + "\n" + StartStagingFields() + StartFadeFields());
        if (m_PageColours && p == 2)
            Script(kMenuColoursScript, ColourFields("m_tintColor", kPageTwoColour[0], kPageTwoColour[1], kPageTwoColour[2]));
        End();
        Variants(page);
        // The score rows one under another on the right: best, clear, the
        // three thresholds.
        int rowY = 240;
        for (const std::string& row : {std::string(FE::kBestRowName), std::string(FE::kClearRowName), FE::kThresholdRowPrefix + std::string("1"),
                                      FE::kThresholdRowPrefix + std::string("2"), FE::kThresholdRowPrefix + std::string("3")})
        {
            Text("Label", Plain(row, page, "position 480 " + std::to_string(rowY) + " 0\n"));
            rowY -= 120;
        }
        const int items = Plain(FE::kItemRowName, page, "position 10 -200 0\n");
        for (int k = 1; k <= 8; ++k)
            Sprite("Item" + std::to_string(k), items);
        for (const char* name : {"ArrowPrev", "ButtonBack"})
            Sprite(name, page);
        // The start button: 80 units square in the lower left, further right
        // on each page, so a picture tells the pages apart; a unit in front
        // of the page's plate, as the caption is, so it never hides behind it.
        Sprite("ButtonStart", page, true, "position " + std::to_string(StartButtonX(p)) + " -380 -1\nscale 80 80 1\n");
        Sprite(FE::kTouchMarkerNames[0], page);
        Text(FE::kButtonTextNames[0], page);
        Text(FE::kButtonTextNames[1], page);
        // The next-page arrow shows once the page's successor exists.
        Sprite("ArrowNext", page, false);
        if (p == 1)
        {
            Node("Anchor", page);
            Script(kScreenAnchorScript);
            End();
        }
        // The dots sit the row's spacing apart (20 units for 23 songs from
        // the row's x of -220); 12 units across leaves a gap between them.
        // The row's start lies on the page's plate: a unit in front of it,
        // as the caption is, so the plate never hides the first dots.
        const int dots = Plain(FE::kDotRowName, page, "position -220 -300 -1\n");
        Sprite("Dot", dots, true, "scale " + std::to_string(kDotSize) + " " + std::to_string(kDotSize) + " 1\n");
    }

    // A colour field of a script, component by component.
    static std::string ColourFields(const std::string& field, float r, float g, float b, float a = 1.0f)
    {
        std::string f;
        const char* parts[4] = {"r", "g", "b", "a"};
        const float v[4] = {r, g, b, a};
        for (int k = 0; k < 4; ++k)
            f += "field " + field + "." + parts[k] + " " + std::to_string(v[k]) + "\n";
        return f;
    }

    void WritePanel(int i, const std::string& name)
    {
        // The submenus' panels carry their colours: the display camera's
        // background while one is open (black behind the lists and the
        // wheel), and the plain panel's tint.
        const bool submenu = i == 5 || i == 7 || i == 13 || i == kPlainPanel;
        const int panel = Node(name, 0);
        if (submenu)
            Script(kMenuColoursScript, i == kPlainPanel ? ColourFields("m_tintColor", 0.45f, 0.85f, 1.0f) + ColourFields("m_backgroundColor", 0.12f, 0.06f, 0.25f)
                                                        : ColourFields("m_tintColor", 1.0f, 1.0f, 1.0f) + ColourFields("m_backgroundColor", 0.0f, 0.0f, 0.0f));
        End();
        if (i == FE::kBackdropScreen)
            m_BackdropPanel = panel;
        Variants(panel);
        auto sprites = [&](int count) {
            for (int n = 1; n <= count; ++n)
                Text(name + " label " + std::to_string(n), Sprite("Sprite" + std::to_string(n), panel));
        };
        auto texts = [&](int count) {
            for (int n = 1; n <= count; ++n)
                Text("Text" + std::to_string(n), panel);
        };
        auto nodes = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                Plain(n, panel);
        };
        switch (i)
        {
        case 0: texts(2); break;
        case 1:
            WritePauseColumn(panel, name, name == FE::kPanelNames[1] ? 120 : 162);
            break;
        case 2: WriteScorePanel(panel); break;
        case 4: WriteSkipDialog(panel, name); break;
        case 5:
        case 6:
        case 7:
        {
            // The list's entries (a quad, its text and its selector) and
            // its choices (a quad with its text).  On the settings and
            // display lists each entry and its choices stand in a row of
            // the column ("Frame"), the entry's name on the left, the
            // choices' carousel about the row's middle; their quads are a
            // unit square, the texts show.
            const int frame = Plain("Frame", panel);
            const int tooltip = Plain("Tooltip", panel);
            const bool rows = i != 7;
            const int entries[3][2] = {{12, 19}, {20, 22}, {23, 30}}, choices[3][2] = {{0, 32}, {33, 40}, {41, 59}};
            // On the settings and display lists each choice stands under a
            // holder of its own, which the carousel scales by the choice's
            // slot; the third list's choices share their entry's row, which
            // the list stacks.
            std::map<int, int> rowOf, holderOf;
            for (int k = entries[i - 5][0]; k <= entries[i - 5][1]; ++k)
                rowOf[k] = Plain("Row" + std::to_string(k), frame);
            // Each row's tooltip and marker come after every other object
            // (their ids are new), under the tooltip node and the row; the
            // third list's rows have a tooltip and no marker.
            for (int k = entries[i - 5][0]; k <= entries[i - 5][1]; ++k)
                m_EntryExtras.push_back({k, tooltip, rows ? rowOf[k] : -1});
            for (int k = choices[i - 5][0]; k <= choices[i - 5][1]; ++k)
                holderOf[k] = rows ? Plain("Slot" + std::to_string(k), rowOf[SettingsEntryOfChoice(k)]) : rowOf[ExtraEntryOfChoice(k)];
            for (int k = entries[i - 5][0]; k <= entries[i - 5][1]; ++k)
            {
                Node("Entry" + std::to_string(k), rows ? rowOf[k] : panel, rows ? "position -640 0 0\n" : "");
                Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
                Component("MeshRenderer", std::string(rows ? "enabled 0\n" : "") + "material " + std::to_string(kMaterial) + "\n");
                Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\n");
                Script(kMenuTextScript, rows ? SettingsText(kSettingsEntryTexts[k - 12]) : "");
                Script(kOptionSelectorScript);
                End();
            }
            for (int k = choices[i - 5][0]; k <= choices[i - 5][1]; ++k)
            {
                Node("Choice" + std::to_string(k), holderOf[k]);
                Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
                Component("MeshRenderer", std::string(rows ? "enabled 0\n" : "") + "material " + std::to_string(kMaterial) + "\n");
                Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\n");
                // The third list's choices name the picture they stand for.
                Script(kMenuTextScript, SettingsText(rows ? kSettingsChoiceTexts[k] : ("PICTURE " + std::to_string(k)).c_str()));
                End();
            }
            break;
        }
        case 8: nodes({"Subtitle", "Hearts"}); sprites(2); break;
        case 9: sprites(4); break;
        case 10: nodes({"Subtitle"}); sprites(1); break;
        case 13:
            Plain("Subtitle", panel);
            m_WheelAnchors.push_back(Plain("WheelAnchor", panel));
            m_WheelPanels.push_back(panel);
            nodes({"WheelOption", "WheelA", "WheelB", "WheelTouch"});
            Label(FE::kWheelTextNames[0], panel, "FIRST SIDE", 64, "position 0 460 -5\n");
            break;
        case 15:
        case 16: texts(1); break;
        case kPlainPanel:
            // The wheel's stand-in while no sign is found: a white plate
            // and its line in the panel's tint, and a note in its own gold.
            Picture("Plate", panel, kWhite, 600, 200, "position 0 100 10\n");
            Label("PlainLine", panel, "NO SIGNS YET", 64, "position 0 100 0\n");
            Node("PlainNote", panel, "position 0 -120 0\n");
            Script(kMenuTextScript, "field m_hSourceText KEEP LOOKING\nfield m_hPresetFont " + std::string(kFontRef) + "\nfield m_presetSize 48\nfield m_presetAnchor 4\nfield m_hPresetMaterial " +
                                        std::to_string(kTextMaterial) + "\nfield m_overrideColor 1\n" + ColourFields("m_fixedColor", 1.0f, 0.8f, 0.2f));
            End();
            break;
        case 19:
            WriteUnlockDialog(panel, name);
            Node("Anchor", panel);
            Script(kScreenAnchorScript);
            End();
            break;
        default: break;
        }
    }

    // Each song page's music: eight beats of clicks at the page's tempo,
    // looping.
    void WritePageMusic()
    {
        for (int p = 1; p <= m_PageCount; ++p)
            out << "object " << kPageMusic + p << " AudioClip\nname PageMusic" << p << "\nclicktrack " << PageTempo(p) << " 8 24000\n";
        // The levels' cues as the flow enters and leaves them: short tones
        // a fifth apart.  The entering one sounds over the song's first
        // beat (a click at 0.8), so it is authored low enough for the two
        // together to stay below full scale.
        out << "object " << kCueA << " AudioClip\nname LevelCueA\ntone 880 0.25 24000 0.1\n";
        out << "object " << kCueB << " AudioClip\nname LevelCueB\ntone 1320 0.25 24000 0.4\n";
    }

    // ---- The pause menu's column: five buttons 600 x 90 in holders of
    // their own, `spacing` apart (PauseBasics.ButtonDeltaY for pads,
    // ButtonDeltaYTouch for touches) with 9 at the column's centre, over a
    // back of 760 x 900 (sprite 6) behind them; sprites 7 to 9 are the
    // panel's other backs.
    void WritePauseColumn(int panel, const std::string& name, int spacing)
    {
        const int frame = Plain("Frame", panel);
        for (int id = 7; id <= 11; ++id)
        {
            const int holder = Plain("PauseButton" + std::to_string(id), frame, "position 0 " + std::to_string((9 - id) * spacing) + " 0\n");
            const int n = id - 6;
            // The button's size sits in its mesh, not its scale: a label
            // resets its own scale to 1, so under a scaled button its
            // glyphs would take the button's size.
            const int sprite = Node("Sprite" + std::to_string(n), holder);
            Component("MeshFilter", "mesh " + std::to_string(kPauseButtonMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\nfield m_size.x 600\nfield m_size.y 90\n");
            End();
            if (m_PauseLabels)
                Label(name + " label " + std::to_string(n), sprite, kPauseLabelTexts[n - 1], 48);
            else
                Text(name + " label " + std::to_string(n), sprite);
        }
        for (int n = 6; n <= 9; ++n)
        {
            const bool back = n == 6;
            const int sprite = Node("Sprite" + std::to_string(n), panel, back ? "position 0 0 10\nscale 760 900 1\n" : "");
            Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\n");
            End();
            Text(name + " label " + std::to_string(n), sprite);
        }
    }

    // ---- The skip dialog: a navy card 1100 x 760 ("Card") behind its two
    // lines (texts 1 and 2, 280 and 190 units up) and a bar under them
    // (sprite 5); the box ("Frame", at the panel's centre, which the
    // dialog moves) holds the three options' plates 600 x 90 (sprites 1
    // to 3, 130 units apart from 10 units up) and a second bar under them
    // (sprite 4).  No quad but the card lies under another: the menu draws its
    // quads in the scene's order.  The texts are the localisation's keys;
    // the bars take the not-selected colour with the options' fade.
    void WriteSkipDialog(int panel, const std::string& name)
    {
        Picture("Card", panel, kSkipCardTexture, 1100, 760, "position 0 0 20\n");
        const int box = Plain("Frame", panel);
        for (int n = 1; n <= 3; ++n)
        {
            const int sprite = Node("Sprite" + std::to_string(n), box, "position 0 " + std::to_string(SkipOptionY(n)) + " 0\n");
            Component("MeshFilter", "mesh " + std::to_string(kPauseButtonMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kSkipOptionTexture) + "\nfield m_size.x 600\nfield m_size.y 90\n");
            End();
            Label(name + " label " + std::to_string(n), sprite, kSkipOptionKeys[n - 1], 48);
        }
        struct Extra
        {
            int parent, width, height;
            const char* position;
        };
        const Extra extras[2] = {{box, 900, 8, "position 0 -325 5\n"}, {panel, 900, 8, "position 0 130 5\n"}};
        for (int n = 4; n <= 5; ++n)
        {
            const Extra& e = extras[n - 4];
            Node("Sprite" + std::to_string(n), e.parent, std::string(e.position) + "scale " + std::to_string(e.width) + " " + std::to_string(e.height) + " 1\n");
            Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(kWhite) + "\n");
            End();
        }
        Label("Text1", panel, kSkipLineKeys[0], 56, "position 0 280 0\n");
        Label("Text2", panel, kSkipLineKeys[1], 48, "position 0 190 0\n");
    }
    void WriteSkipLook()
    {
        out << "object " << kSkipCardTexture << " Texture2D\nname FrontEndSkipCard\nsize 4 4\nformat 4\nmips 0\npattern solid 20 30 70 255\n";
        out << "object " << kSkipOptionTexture << " Texture2D\nname FrontEndSkipOption\nsize 4 4\nformat 4\nmips 0\npattern solid 50 70 130 255\n";
    }
    // ---- The score panel of the campaign results: its own backdrop A, a
    // teal band 1400 x 800 about the centre, and the loading one B (navy),
    // both in the backdrop shader and steady (their pulse colour their rest
    // colour); the total's digits 40 units up, the result text (text 2,
    // from the text table) 300 units up and the rank text (text 1, which
    // the results' entry names) 150 units down.
    void WriteScorePanel(int panel)
    {
        const struct
        {
            const char* name;
            int material;
            const char* colour;
        } backdrops[2] = {{"BackdropA", kResultsBackdropA, "0.05 0.35 0.3"}, {"BackdropB", kResultsBackdropB, "0.1 0.1 0.3"}};
        for (const auto& b : backdrops)
        {
            Node(b.name, panel, "position 0 0 30\nscale 1400 800 1\n");
            Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(b.material) + "\n");
            std::istringstream rgb(b.colour);
            std::string r, g, bl;
            rgb >> r >> g >> bl;
            std::string fields;
            for (const char* which : {"m_restColorA", "m_pulseColorA"})
                fields += std::string("field ") + which + ".r " + r + "\nfield " + which + ".g " + g + "\nfield " + which + ".b " + bl + "\nfield " +
                          which + ".a 1\n";
            Script(kBackdropScript, fields + "field m_hPulseCurveA " + kPulseRise + "\nfield m_hScaleCurve 0:1:0:0 1:1:0:0\n");
            End();
        }
        Plain("ScoreDigits", panel, "position 0 40 -5\n");
        Node("Text1", panel, "position 0 -150 -5\n");
        Script(kMenuTextScript, std::string("field m_hPresetFont ") + kFontRef + "\nfield m_presetSize 56\nfield m_presetAnchor 4\nfield m_hPresetMaterial " +
                                    std::to_string(kTextMaterial) + "\n");
        End();
        Label("Text2", panel, "TXT_RESULTS_TITLE", 64, "position 0 300 -5\n");
    }
    void WriteScorePanelLook()
    {
        for (int material : {kResultsBackdropA, kResultsBackdropB})
            out << "object " << material << " Material\nname FrontEndResultsBackdrop\nshader " << kBackdropShader << "\ntexture _MainTex " << kWhite
                << "\n";
    }

    // Option n's (1 to 3) height in the box.
    static int SkipOptionY(int n) { return 10 - 130 * (n - 1); }

    // ---- The unlock dialog: a navy frame 880 x 400 (sprite 1) with the
    // header in the menu's font, a gold bar (sprite 2) under it over the
    // description, and the four orange icons 160 units square (sprites 3
    // to 6) in the frame's lower left, one shown at a time.
    // Each sprite's size sits in its mesh, as the pause buttons' does, so
    // its label keeps the font's size.
    void WriteUnlockDialog(int panel, const std::string& name)
    {
        struct Part
        {
            int mesh, texture, width, height;
            const char* position;
        };
        static constexpr Part kParts[6] = {{kUnlockFrameMesh, kUnlockFrameTexture, 880, 400, "position 0 -40 -20\n"},
                                           {kUnlockBarMesh, kUnlockBarTexture, 880, 8, "position 0 30 -25\n"},
                                           {kUnlockIconMesh, kUnlockIconTexture, 160, 160, "position -300 -120 -30\n"},
                                           {kUnlockIconMesh, kUnlockIconTexture, 160, 160, "position -300 -120 -30\n"},
                                           {kUnlockIconMesh, kUnlockIconTexture, 160, 160, "position -300 -120 -30\n"},
                                           {kUnlockIconMesh, kUnlockIconTexture, 160, 160, "position -300 -120 -30\n"}};
        for (int n = 1; n <= 6; ++n)
        {
            const Part& part = kParts[n - 1];
            const int sprite = Node("Sprite" + std::to_string(n), panel, part.position);
            Component("MeshFilter", "mesh " + std::to_string(part.mesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kMaterial) + "\n");
            Script(kMenuQuadScript, "field m_hTexture " + std::to_string(part.texture) + "\nfield m_size.x " + std::to_string(part.width) +
                                        "\nfield m_size.y " + std::to_string(part.height) + "\n");
            End();
            const std::string label = name + " label " + std::to_string(n);
            if (n == 1)
                Label(label, sprite, "UNLOCKED", 64, "position 60 120 -1\n");
            else if (n == 2)
                Label(label, sprite, "NEW", 40, "position 60 -60 -1\n");
            else
                Text(label, sprite);
        }
    }
    void WriteUnlockLook()
    {
        out << "object " << kUnlockFrameMesh << " Mesh\nname FrontEndUnlockFrame\nreadable 1\nvertices -440 -200 0 440 -200 0 -440 200 0 440 200 0\n"
            << "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";
        out << "object " << kUnlockBarMesh << " Mesh\nname FrontEndUnlockBar\nreadable 1\nvertices -440 -4 0 440 -4 0 -440 4 0 440 4 0\n"
            << "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";
        out << "object " << kUnlockIconMesh << " Mesh\nname FrontEndUnlockIcon\nreadable 1\nvertices -80 -80 0 80 -80 0 -80 80 0 80 80 0\n"
            << "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";
        out << "object " << kUnlockFrameTexture << " Texture2D\nname FrontEndUnlockFrame\nsize 4 4\nformat 4\nmips 0\npattern solid 20 30 70 255\n";
        out << "object " << kUnlockBarTexture << " Texture2D\nname FrontEndUnlockBar\nsize 4 4\nformat 4\nmips 0\npattern solid 230 180 40 255\n";
        out << "object " << kUnlockIconTexture << " Texture2D\nname FrontEndUnlockIcon\nsize 4 4\nformat 4\nmips 0\npattern solid 250 120 40 255\n";
    }

    bool m_PauseLabels = false;
    // Song page 2's base colour and the menus' beat ramp (one colour, half
    // covering) are written.
    bool m_PageColours = false;
    // The title's logo as a segmented emblem instead of one picture.
    bool m_EmblemLogo = false;
    // The emblem's parts are bands of the logo's picture, top to bottom,
    // over the rows the logo's drawing takes (its middle 0.9).
    static constexpr int kEmblemParts = 8;
    static constexpr float kEmblemTop = 0.95f, kEmblemBottom = 0.05f;
    static float EmblemRow(int k) { return kEmblemTop - (kEmblemTop - kEmblemBottom) * float(k) / float(kEmblemParts); }
    // The logo's place and size, as the single picture's: 480 units square
    // about (0, 200); part k (from 1) is named with its number and holds
    // its band at the band's own height.
    void WriteEmblemLogo()
    {
        const int logo = Node("TitleLogo", m_TitlePage, "position 0 200 0\n");
        Script(kMenuEmblemScript, "field m_hTexture " + std::to_string(kLogo) + "\n");
        End();
        for (int i = 0; i < kEmblemParts; ++i)
        {
            const float middle = (EmblemRow(i) + EmblemRow(i + 1)) / 2.0f - 0.5f;
            const float height = (EmblemRow(i) - EmblemRow(i + 1)) * 480.0f;
            Node("TitleLogoPart" + std::to_string(i + 1), logo,
                 "position 0 " + std::to_string(middle * 480.0f) + " 0\nscale 480 " + std::to_string(height) + " 1\n");
            Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kEmblemMaterial + i) + "\n");
            End();
        }
    }
    // The seconds of each song level's start fade, as written (none when
    // empty).
    std::string m_StartFadeSeconds;
    // The song page written without a preview clip (0 none).
    int m_NoPreviewPage = 0;
    // The song pages: the first set's, or with the second set's three
    // after them up to the special last page.
    int m_PageCount = FE::kRequiredPages;

    void WriteScene()
    {
        WriteShared();
        WriteUnlockLook();
        WriteSkipLook();
        WritePageMusic();
        WriteCameraAndScreen();
        const int stage = m_Stage = Plain(FE::kMenuStageName, 0);
        // The stage's backdrop over the upper right quarter of the menu,
        // outside the pages and behind them, so the scene texture shows it
        // in every state under what the pages draw.
        Node("MenuBackdrop", stage, "position 480 270 950\nscale 960 540 1\n");
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kBackdropMaterial) + "\n");
        End();
        const int root = Plain(FE::kMenuRootName, stage);
        WriteTitlePage(root);
        for (int p = 1; p <= m_PageCount; ++p)
            WriteSongPage(root, p);
        for (int i = 0; i < FE::kPanelCount; ++i)
        {
            WritePanel(i, FE::kPanelNames[i]);
            if (std::string(FE::kPanelNames[i]) != FE::kTouchPanelNames[i])
                WritePanel(i, FE::kTouchPanelNames[i]);
        }
        WriteLooks();
    }

    // Written after everything else, so the objects above keep their ids:
    // the title page's logo above its menu, each song page's plate in the
    // lower left quarter with its caption, the front end's component.
    void WriteLooks()
    {
        if (m_EmblemLogo)
            WriteEmblemLogo();
        else
            Picture("TitleLogo", m_TitlePage, kLogo, 480, 480, "position 0 200 0\n");
        for (int p = 1; p <= m_PageCount; ++p)
        {
            Picture("SongPlate", m_SongPages[p - 1], kPlate, 640, 360, "position -480 -270 0\n");
            Label(FE::kCaptionName, m_SongPages[p - 1], "SONG " + std::to_string(p), 64, "position -480 -270 -1\n");
            // The page's picture in the upper left quarter: cell p - 1 of
            // the sheets, at its own size whatever the carousel's beat.
            Node("SongPicture", m_SongPages[p - 1], "position -480 250 0\nscale " + std::to_string(kTileSize) + " " + std::to_string(kTileSize) + " 1\n");
            Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
            Component("MeshRenderer", "material " + std::to_string(kTileMaterial) + "\n");
            Script(kMenuTileScript, "field m_index " + std::to_string(p - 1) + "\nfield m_size.x " + std::to_string(kTileSize) + "\nfield m_size.y " +
                                        std::to_string(kTileSize) + "\nfield m_hScaleCurve 0:1:0:0 1:1:0:0\n");
            End();
        }
        // The title page's first colours: the opening's ramp (its backdrops)
        // and the reveal's (the splash), both 8 x 1.
        out << "object " << kOpeningRamp << " Texture2D\nname FrontEndOpeningRamp\nsize 8 1\nformat 4\nmips 0\nreadable 1\npattern solid 90 30 120 255\n";
        out << "object " << kRevealRamp << " Texture2D\nname FrontEndRevealRamp\nsize 8 1\nformat 4\nmips 0\nreadable 1\npattern solid 89 25 115 255\n";
        if (m_PageColours)
            out << "object " << kBeatRamp << " Texture2D\nname FrontEndBeatRamp\nsize 8 1\nformat 4\nmips 0\nreadable 1\npattern solid " << kBeatColour[0]
                << " " << kBeatColour[1] << " " << kBeatColour[2] << " " << kBeatColour[3] << "\n";
        // The lists' entries: a tooltip line at the bottom of the screen,
        // shown while its entry is selected, and on the settings and
        // display lists a small marker at the row's left end.
        for (const EntryExtra& e : m_EntryExtras)
        {
            Label("Label" + std::to_string(e.key), e.tooltip, kSettingsTooltips[e.key - 12], 36, "position 0 -440 -1\n");
            if (e.row >= 0)
                Picture("Marker" + std::to_string(e.key), e.row, kWhite, 24, 24, "position -840 0 -1\n");
        }
        Node("FrontEnd", 0);
        // Second colours on: a level starts under its page's preview, which
        // the level then fades out as its intro.
        Script(kFrontEndScript, WipeFields("TitleScreenToProlog") + WipeFields("TitleScreenStart") + LevelRecordFields() + SettingsFields() + "field m_UseSecondColours 1\n" +
                                    // The wheel's music, two seconds, is one bar.
                                    "field WheelTempo 120\n" +
                                    "field OpeningRampTexture " + std::to_string(kOpeningRamp) + "\nfield RevealRampTexture " +
                                    std::to_string(kRevealRamp) + "\n" +
                                    (m_PageColours ? "field BeatRampTexture " + std::to_string(kBeatRamp) + "\n" : std::string()));
        // The picture sheets the front end decodes for the tiles.
        std::string sheets;
        for (int k = 0; k < kSheetCount; ++k)
            sheets += "field m_hSources[" + std::to_string(k) + "] " + std::to_string(kSheetText + k) + "\n";
        Script(kSheetLoaderScript, sheets);
        End();
        WriteOpeningSplash();
        WriteWheelSigns();
        WriteStateBackdrop();
        WriteSplashQuad();
    }

    // The sign wheel: a round centre, and twelve white signs 100 units
    // square on a circle of 320 about it that the front end colours, each
    // with its header bar outside it, its unlocked mark and its plate
    // inside; sign i stands at 30 i degrees clockwise from the top, so the
    // wheel turned by 30 k degrees brings sign k to the top.  The signs'
    // names stand under the wheel, in the panel, so they do not turn.
    void WriteWheelSigns()
    {
        out << "object " << kWheelCentreTexture << " Texture2D\nname FrontEndWheelCentre\nsize 64 64\nformat 4\nmips 0\nwrap 1\npattern soft\n";
        for (size_t w = 0; w < m_WheelAnchors.size(); ++w)
        {
            const int anchor = m_WheelAnchors[w];
            Picture(FE::kWheelSpriteNames[0], anchor, kWheelCentreTexture, 240, 240, "position 0 0 -2\n");
            for (int i = 0; i < 12; ++i)
            {
                const double a = 30.0 * i * 3.14159265358979323846 / 180.0;
                auto at = [&](double radius, int z) {
                    char position[64];
                    std::snprintf(position, sizeof position, "position %.3f %.3f %d\n", radius * std::sin(a), radius * std::cos(a), z);
                    return std::string(position);
                };
                Picture(FE::kWheelSpriteNames[1 + i], anchor, kWhite, 100, 100, at(320.0, -5));
                Picture(FE::kWheelSpriteNames[13 + i], anchor, kWhite, 80, 16, at(410.0, -5));
                Picture(FE::kWheelSpriteNames[25 + i], anchor, kWhite, 24, 24, at(240.0, -6));
                Picture(FE::kWheelSpriteNames[37 + i], anchor, kWhite, 40, 40, at(240.0, -5));
                Label(FE::kWheelTextNames[1 + i], m_WheelPanels[w], "-", 48, "position 0 -470 -5\n");
            }
        }
    }

    // ---- The backdrop a level's start pulses (the state backdrop panel's
    // one item): a band 1200 x 240 across the upper screen, its colour
    // rising from navy to yellow over the first 0.3 of each pulse and
    // holding there; the start fades it in over 0.2 s.  Its ids are fixed,
    // so the song records written before it can name it.
    void WriteStateBackdrop()
    {
        out << "object " << kBackdropShader << " Shader\npack data/shaders/MenuBackdrop.shader\n";
        WriteScorePanelLook();
        out << "object " << kStateBackdropMaterial << " Material\nname FrontEndStateBackdrop\nshader " << kBackdropShader << "\ntexture _MainTex "
            << kWhite << "\n";
        out << "object " << kStateBackdropObject << " GameObject\nname Backdrop\nactive 1\ncomponent " << kStateBackdropObject + 1 << "\ncomponent "
            << kStateBackdropObject + 2 << "\ncomponent " << kStateBackdropObject + 3 << "\ncomponent " << kStateBackdropItem << "\n";
        out << "object " << kStateBackdropObject + 1 << " Transform\nparent " << m_BackdropPanel << "\nposition 0 300 -10\nscale 1200 240 1\n";
        out << "object " << kStateBackdropObject + 2 << " MeshFilter\nmesh " << kMesh << "\n";
        out << "object " << kStateBackdropObject + 3 << " MeshRenderer\nmaterial " << kStateBackdropMaterial << "\n";
        out << "object " << kStateBackdropItem << " MonoBehaviour\nscript 1:" << kBackdropScript << "\nenabled 1\n"
            << "field m_restColorA.r 0.1\nfield m_restColorA.g 0.1\nfield m_restColorA.b 0.6\nfield m_restColorA.a 1\n"
            << "field m_pulseColorA.r 1\nfield m_pulseColorA.g 0.9\nfield m_pulseColorA.b 0.2\nfield m_pulseColorA.a 1\n"
            << "field m_hPulseCurveA " << kPulseRise << "\nfield m_hScaleCurve 0:1:0:0 1:1:0:0\n";
    }
    static std::string StartStagingFields()
    {
        return "field m_hStartBackdrop " + std::to_string(kStateBackdropItem) + "\nfield m_hStartFadeCurve " + kStartFade + "\n";
    }

    std::string StartFadeFields() const
    {
        if (m_StartFadeSeconds.empty())
            return "";
        return "field m_bStartOverride 1\nfield m_fStartSeconds " + m_StartFadeSeconds + "\n";
    }

    // The opening's splash in front of the title page: a violet screen with
    // a white mark that the opening's clip carries from left to right over
    // its 10.367 s; the front end fades both as the logo comes.
    void WriteOpeningSplash()
    {
        out << "object " << kSplashTexture << " Texture2D\nname FrontEndSplashScreen\nsize 8 8\nformat 4\nmips 0\nreadable 1\npattern solid 89 26 115 255\n";
        out << "object " << kSplashMaterial << " Material\nname OpeningSplash\nshader " << kShader << "\ntexture _MainTex " << kSplashTexture
            << "\ncolor _MenuColor 1 1 1 1\nfloat _MenuAlpha 1\n";
        out << "object " << kSplashMarkMaterial << " Material\nname OpeningMark\nshader " << kShader << "\ntexture _MainTex " << kWhite
            << "\ncolor _MenuColor 1 1 1 1\nfloat _MenuAlpha 1\n";
        // The clip and its controller lie in the scene's shared assets (the
        // scene's third external file).
        shared << "object " << kOpeningClip << " AnimationClip\nname Opening\nsamplerate 60\nrange 0 10.367\nposition SplashMark 0:" << kSplashMarkFrom
               << ",0,-1 10.367:" << -kSplashMarkFrom << ",0,-1\n";
        shared << "object " << kOpeningController << " AnimatorController\nname Opening\nstate Opening " << kOpeningClip << "\n";
        m_SplashHolder = Node("OpeningSplash", m_Stage, "position 0 0 700\n");
        Component("Animator", "controller 3:" + std::to_string(kOpeningController) + "\n");
        End();
        Node("SplashScreen", m_SplashHolder, "scale 1920 1080 1\n");
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kSplashMaterial) + "\n");
        End();
        Node("SplashMark", m_SplashHolder, "position " + std::to_string(kSplashMarkFrom) + " 0 -1\nscale 120 120 1\n");
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kSplashMarkMaterial) + "\n");
        End();
    }

    // The splash quad in front of it all, which a start at the logo shows in
    // the menu scene's colour and dissolves (written last, so the objects
    // before it keep their ids).
    void WriteSplashQuad()
    {
        out << "object " << kSplashQuadMaterial << " Material\nname OpeningSplashQuad\nshader " << kShader << "\ntexture _MainTex " << kWhite
            << "\ncolor _MenuColor 0 0 0 1\nfloat _MenuAlpha 1\n";
        Node("SplashQuad", m_SplashHolder, "position 0 0 -2\nscale 1920 1080 1\n");
        Component("MeshFilter", "mesh " + std::to_string(kMesh) + "\n");
        Component("MeshRenderer", "material " + std::to_string(kSplashQuadMaterial) + "\n");
        End();
    }

    // A title start's wipe over two seconds: the title's picture shows
    // where the masks cover, the carousel's page behind it elsewhere; the
    // rectangle shrinks from the whole screen into its centre, the round
    // spot over the right lower part to nothing.
    static std::string WipeFields(const std::string& record)
    {
        const std::string f = "field " + record + ".";
        return f + "Duration 2\n" + f + "Transition 0:0:1:1 1:1:1:1\n" + f + "ReverseMode 1\n" + f + "RampTexture " + std::to_string(kRamp) + "\n" +
               f + "MaskATexture " + std::to_string(kMaskA) + "\n" + f + "MaskAPosBegin.x 960\n" + f + "MaskAPosBegin.y 540\n" + f +
               "MaskAPosEnd.x 960\n" + f + "MaskAPosEnd.y 540\n" + f + "MaskASizeBegin.x 1\n" + f + "MaskASizeBegin.y 1\n" + f + "MaskASizeEnd.x 0\n" +
               f + "MaskASizeEnd.y 0\n" + f + "MaskBTexture " + std::to_string(kMaskB) + "\n" + f + "MaskBPosBegin.x 1600\n" + f +
               "MaskBPosBegin.y 200\n" + f + "MaskBPosEnd.x 1600\n" + f + "MaskBPosEnd.y 200\n" + f + "MaskBSizeBegin.x 0.5\n" + f +
               "MaskBSizeBegin.y 0.8888889\n" + f + "MaskBSizeEnd.x 0\n" + f + "MaskBSizeEnd.y 0\n";
    }

    // The level records over their half second: a level start fades the
    // page's texts, sprites and emblems out while the camera closes in by
    // a quarter of the screen's half height; a return (with an unlock or
    // not) brings them back, the emblems dissolving the other way.
    static std::string LevelRecordFields()
    {
        const std::string down = " 0:1:-1:-1 1:0:-1:-1\n", up = " 0:0:1:1 1:1:1:1\n";
        std::string fields = "field LevelStart.Duration 0.5\nfield LevelStart.TextAlpha" + down + "field LevelStart.BGAlpha" + down +
                             "field LevelStart.EmblemAlpha" + down + "field LevelStart.EmblemDissolve" + up +
                             "field LevelStart.EmblemScaleMultiplied 0:1:0.25:0.25 1:1.25:0.25:0.25\n" +
                             "field LevelStart.CamOrthoOffset 0:0:-135:-135 1:-135:-135:-135\n";
        for (const std::string record : {"ReturnToMenu", "ReturnWithUnlock"})
        {
            const std::string f = "field " + record + ".";
            fields += f + "Duration 0.5\n" + f + "EmblemDissolveReverse 1\n" + f + "TextAlpha" + up + f + "BGAlpha" + up + f + "EmblemAlpha" + up + f +
                      "EmblemDissolve" + down + f + "EmblemScaleMultiplied 0:1.25:-0.25:-0.25 1:1:-0.25:-0.25\n";
        }
        return fields;
    }

    // The settings lists' motions: a selection change leans the camera in
    // by a tenth of the screen's half height and back over the change, the
    // lit row grows by a tenth, the tooltip fades in over its time.  A
    // choice's holder scales its place with its slot, so the choices stand
    // wide enough apart for a neighbour at 0.6 to clear the longest one.
    static std::string SettingsFields()
    {
        const std::string f = "field SettingsBasics.";
        return f + "ButtonSelectionCamOrtho 0:-54:54:54 1:0:54:54\n" + f + "ButtonSelectionScale 0:1:0.1:0.1 1:1.1:0.1:0.1\n" + f +
               "ButtonOptionHorizontalOffset 200\n" + f + "TouchButtonOptionHorizontalOffset 200\n" +
               "field SettingsTooltip.ShowTooltip 1\nfield SettingsTooltip.TooltipFade 0:0:1:1 1:1:1:1\nfield SettingsTooltip.TooltipFadeTime 0.5\n";
    }

    // The settings or display entry whose row a choice stands in.
    static int SettingsEntryOfChoice(int choice)
    {
        const int firsts[] = {0, 6, 8, 9, 10, 12, 14, 32, 33, 38, 40};
        int entry = 12;
        for (int e = 0; e < 11; ++e)
            if (choice >= firsts[e])
                entry = 12 + e;
        return entry;
    }
    // The third list's entry (23 to 30) whose row a choice (41 to 59)
    // stands in.
    static int ExtraEntryOfChoice(int choice)
    {
        const int firsts[] = {41, 45, 48, 50, 52, 54, 56, 58};
        int entry = 23;
        for (int e = 0; e < 8; ++e)
            if (choice >= firsts[e])
                entry = 23 + e;
        return entry;
    }
    static std::string SettingsText(const char* text)
    {
        return std::string("field m_hSourceText ") + text + "\nfield m_hPresetFont " + kFontRef + "\nfield m_presetSize 36\nfield m_presetAnchor 4\n" +
               "field m_hPresetMaterial " + std::to_string(kTextMaterial) + "\n";
    }
    // Page 1 at 120 beats a minute, the next three faster by 30 each, over
    // again from page 5.
    static int PageTempo(int p) { return 120 + 30 * ((p - 1) % 4); }
    // The start button's x on the page: 80 units further right on each.
    static int StartButtonX(int p) { return -800 + 80 * (p - 1); }
    static constexpr int kPageMusic = 400100;
    // Each song's intro under its level, seconds of level time.
    static constexpr int kIntroSeconds = 8;
    static constexpr int kCueA = 400600, kCueB = 400601;
    static constexpr int kSplashMaterial = 400602, kSplashMarkMaterial = 400603, kOpeningClip = 400604, kOpeningController = 400605;
    // The opening's mark runs from x -600 to 600 units.
    static constexpr int kSplashMarkFrom = -600;
    static constexpr int kSplashTexture = 400606, kSplashQuadMaterial = 400607;
    static constexpr int kOpeningRamp = 400900, kRevealRamp = 400901, kBeatRamp = 400902;
    // With page colours: page 2's base colour and the beat ramp's one
    // colour (RGBA bytes).
    static constexpr float kPageTwoColour[3] = {1.0f, 0.5f, 0.25f};
    static constexpr int kBeatColour[4] = {64, 128, 255, 128};
    // The state backdrop's look and its object with its components.
    static constexpr int kBackdropShader = 401900, kStateBackdropMaterial = 401901, kStateBackdropObject = 401902, kStateBackdropItem = 401906;
    // Its pulse's rise (0 to 1 by 0.3 of the pulse) and the start's fade
    // (0 to 1 in 0.2 s).
    static constexpr const char* kPulseRise = "0:0:0:3.3333333 0.3:1:3.3333333:0";
    static constexpr const char* kStartFade = "0:0:0:5 0.2:1:5:0";
    static constexpr const char* kSettingsEntryTexts[11] = {"RUMBLE", "TOUCH MOVES", "GRIP", "DISPLAY", "SKIP INTROS", "MUTE",
                                                             "LANGUAGE", "CLOSE", "RESOLUTION", "SCREEN", "APPLY"};
    // Choices 0 to 40: rumble levels, the movement scales, the grip's and
    // the display page's one choice, skip, mute, the languages (0 and 3 to
    // 19), the closing entries' one, the five resolutions (named by the
    // page), windowed and full screen.
    static constexpr const char* kSettingsChoiceTexts[41] = {
        "STRONG", "LIGHT", "OFF", "STRONG 2", "LIGHT 2", "OFF 2", "NEAR", "FAR", "CHANGE", "OPEN", "SHOW", "SKIP", "SOUND ON", "SOUND OFF",
        "LANGUAGE 0", "LANGUAGE 3", "LANGUAGE 4", "LANGUAGE 5", "LANGUAGE 6", "LANGUAGE 7", "LANGUAGE 8", "LANGUAGE 9", "LANGUAGE 10",
        "LANGUAGE 11", "LANGUAGE 12", "LANGUAGE 13", "LANGUAGE 14", "LANGUAGE 15", "LANGUAGE 16", "LANGUAGE 17", "LANGUAGE 18",
        "LANGUAGE 19", "OK", "R1", "R2", "R3", "R4", "R5", "FULL SCREEN", "WINDOWED", "OK"};

private:
    static constexpr int kShader = 300000, kWhite = 300001, kMesh = 300002, kMaterial = 300003, kBackdropMaterial = 300004, kScreenMaterial = 300005;
    static constexpr int kWipeShader = 400000;
    static constexpr int kTileShader = 404800, kTileMaterial = 404801, kSheetText = 404810;
    static constexpr int kTileSize = 300;
    static constexpr int kEmblemShader = 404900, kEmblemMaterial = 404901;
    // The emblem's script asset, which the bundle that asks for the
    // emblem adds to its managers.
    static constexpr int kMenuEmblemScript = 270300;
    static constexpr int kLogo = 400200, kMaskA = 400201, kMaskB = 400202, kRamp = 400203, kPlate = 400204, kTextShader = 400205, kTextMaterial = 400206;
    int m_TitlePage = 0;
    int m_BackdropPanel = 0;
    int m_Stage = 0;
    int m_SplashHolder = 0;
    int m_SongPages[FE::kSpecialPage] = {};
    // The pause buttons' 600 x 90 quad.
    static constexpr int kPauseButtonMesh = 400700;
    // The unlock dialog's meshes and colours.
    static constexpr int kUnlockFrameMesh = 401000, kUnlockBarMesh = 401001, kUnlockIconMesh = 401002;
    static constexpr int kUnlockFrameTexture = 401003, kUnlockBarTexture = 401004, kUnlockIconTexture = 401005;
    // The wheel centre's round spot.
    static constexpr int kWheelCentreTexture = 403300;
    std::vector<int> m_WheelAnchors, m_WheelPanels;
    struct EntryExtra
    {
        int key, tooltip, row;
    };
    std::vector<EntryExtra> m_EntryExtras;
    // Entries 12 to 30: the settings list, the display list, the third list.
    static constexpr const char* kSettingsTooltips[19] = {"HOW STRONGLY THE PAD SHAKES", "HOW FAR A SWIPE MOVES", "HOLD THE PAD THE OTHER WAY",
                                                          "SCREEN SIZE AND MODE",         "SKIP THE SONG INTROS",  "SOUND ON OR OFF",
                                                          "THE MENU LANGUAGE",            "SAVE AND GO BACK",      "THE SCREEN RESOLUTION",
                                                          "WINDOWED OR FULL SCREEN",      "USE THESE DISPLAY SETTINGS",
                                                          "THE FIRST PICTURE",            "THE SECOND PICTURE",    "THE THIRD PICTURE",
                                                          "THE FOURTH PICTURE",           "THE FIFTH PICTURE",     "THE SIXTH PICTURE",
                                                          "THE SEVENTH PICTURE",          "THE EIGHTH PICTURE"};
    static constexpr const char* kPauseLabelTexts[5] = {"RESTART", "SKIP", "RESUME", "SETTINGS", "QUIT"};
    // The skip dialog's card colour and its texts' keys (the front end's
    // text table holds them): the two lines, the three options.
    static constexpr int kSkipCardTexture = 403900;
    // The options' plates, a lighter blue than the card, so both label
    // colours read on them once a later showing draws them.
    static constexpr int kSkipOptionTexture = 404700;
    // The score panel's two backdrops' materials.
    static constexpr int kResultsBackdropA = 403901, kResultsBackdropB = 403902;
    static constexpr const char* kSkipLineKeys[2] = {"TXT_SKIP_LINE_A", "TXT_SKIP_LINE_B"};
    static constexpr const char* kSkipOptionKeys[3] = {"TXT_SKIP_OPTION_SKIP", "TXT_SKIP_OPTION_CONTINUE", "TXT_SKIP_OPTION_NEVER"};
    int Next() { return m_Id++; }
    int m_Id = 300100;
    std::string m_TransformText, m_LastComponents;
};
}  // namespace

int main(int argc, char** argv)
{
    bool pauseLabels = false, secondSet = false, pageColours = false, emblemLogo = false, usage = argc < 3;
    int noPreviewPage = 0;
    std::string startFade;
    for (int i = 3; i < argc && !usage; ++i)
    {
        const std::string option = argv[i];
        if (option == "--pause-labels")
            pauseLabels = true;
        else if (option == "--second-set")
            secondSet = true;
        else if (option == "--page-colours")
            pageColours = true;
        else if (option == "--emblem-logo")
            emblemLogo = true;
        else if (option == "--no-preview-page" && i + 1 < argc)
        {
            noPreviewPage = std::atoi(argv[++i]);
            usage = noPreviewPage < 1 || noPreviewPage > FE::kRequiredPages;
        }
        else if (option == "--start-fade" && i + 1 < argc)
        {
            startFade = argv[++i];
            usage = std::atof(startFade.c_str()) <= 0.0;
        }
        else
            usage = true;
    }
    if (usage)
    {
        std::fprintf(stderr, "usage: %s TITLE OUT [--pause-labels] [--second-set] [--no-preview-page N] [--start-fade S] [--page-colours] [--emblem-logo]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    SceneWriter scene;
    scene.m_PauseLabels = pauseLabels;
    scene.m_NoPreviewPage = noPreviewPage;
    scene.m_StartFadeSeconds = startFade;
    scene.m_PageColours = pageColours;
    scene.m_EmblemLogo = emblemLogo;
    scene.m_PageCount = secondSet ? FE::kSpecialPage : FE::kRequiredPages;
    // The sheets' files are named after OUT, absolute, as the data builder
    // runs in another folder.
    scene.m_SheetPrefix = std::filesystem::absolute(argv[2]).string() + ".sheet";
    for (int k = 0; k < kSheetCount; ++k)
    {
        std::ofstream png(scene.SheetPath(k), std::ios::binary);
        png << SheetPng(k);
        if (!png)
        {
            std::fprintf(stderr, "cannot write %s\n", scene.SheetPath(k).c_str());
            return 1;
        }
    }
    scene.WriteScene();
    // The objects join the first file, before the second one starts.
    std::ostringstream text;
    int files = 0;
    bool written = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("file ", 0) == 0 && ++files == 2)
        {
            text << scene.out.str() << "\n";
            written = true;
        }
        text << line << "\n";
    }
    if (files == 0)
    {
        std::fprintf(stderr, "%s names no file\n", argv[1]);
        return 1;
    }
    if (!written)
        text << scene.out.str();
    else
        text << scene.shared.str();
    std::ofstream out(argv[2], std::ios::binary);
    out << text.str();
    return out ? 0 : 1;
}
