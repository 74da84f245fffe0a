// Reading the extension list, the bit sets, the by-name query and the
// extension variants of the entry-point table, over a scripted driver.
#include "ScriptedDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// HasGlExtension takes no table: the bits are shared state that outlives a ScriptedDriver.
// Counting the whole set shows that nothing beyond the expected bits is on.
int CountGlBits()
{
    int n = 0;
    for (int i = 0; i < kGlExtensionCount; ++i)
        n += HasGlExtension(i) ? 1 : 0;
    return n;
}

int CountWebGlBits()
{
    int n = 0;
    for (int i = 0; i < kWebGlExtensionCount; ++i)
        n += HasWebGlExtension(i) ? 1 : 0;
    return n;
}

// Whole names are compared, so glTexImage3D does not count as a lookup of glTexImage3DOES.
bool WasLookedUp(const ScriptedDriver& d, const char* name)
{
    return std::find(d.lookedUp.begin(), d.lookedUp.end(), name) != d.lookedUp.end();
}
}

TEST(GlesExtensions, NameTableNumbersTheBitsWithLeadingK)
{
    EXPECT_STREQ(kGlExtensionNameTable[0], "kANGLE_instanced_arrays");
    EXPECT_STREQ(kGlExtensionNameTable[13], "kWEBKIT_WEBGL_compressed_texture_s3tc");
    // One table holds both lists, the web names first, so GL bit n sits at kWebGlExtensionCount +
    // n. Bits 103, 132 and 144 are the numbers the other tests use.
    EXPECT_STREQ(kGlExtensionNameTable[kWebGlExtensionCount + 0], "kGL_AMD_vertex_shader_layer");
    EXPECT_STREQ(kGlExtensionNameTable[kWebGlExtensionCount + 103], "kGLX_MESA_query_renderer");
    EXPECT_STREQ(kGlExtensionNameTable[kWebGlExtensionCount + 132], "kGL_OES_texture_3D");
    EXPECT_STREQ(kGlExtensionNameTable[kWebGlExtensionCount + 144], "kGL_WEBGL_depth_texture");
    EXPECT_EQ(kGlExtensionNameCount, 159);
}

TEST(GlesExtensions, NoExtensionsOptionEmptiesEverything)
{
    ScriptedDriver d;
    // Both forms carry the names because level 1 takes the single string and level 2 the indexed
    // list; the option has to silence each.
    d.extensionString = "GL_OES_packed_depth_stencil GL_OES_texture_3D GL_EXT_discard_framebuffer";
    d.indexedExtensions = {"GL_OES_packed_depth_stencil", "GL_OES_texture_3D", "GL_EXT_discard_framebuffer"};
    d.exported = {"glTexImage3DOES", "glDiscardFramebufferEXT", "glRenderbufferStorageMultisampleEXT"};
    ScopedCommandLine args({"-no-extensions"});
    GlesFunctionTable table = d.Table();
    for (int level : {1, 2})
    {
        GlExtensionList list = d.ReadExtensions(table, level);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(CountGlBits(), 0);
        EXPECT_EQ(CountWebGlBits(), 0);
        EXPECT_FALSE(QueryExtension(table, "GL_OES_packed_depth_stencil")) << level;
        // The same driver serves both passes, so names from the first must not be mistaken for the
        // second's.
        d.lookedUp.clear();
        table.LoadFunctions(level);
        EXPECT_FALSE(WasLookedUp(d, "glTexImage3DOES"));
        EXPECT_FALSE(WasLookedUp(d, "glDiscardFramebufferEXT"));
        EXPECT_EQ(table.glTexImage3D, nullptr);
        EXPECT_EQ(table.glInvalidateFramebuffer, nullptr);
        // Without the extension listed, even an "always" row finds nothing.
        EXPECT_EQ(table.glRenderbufferStorageMultisample, nullptr);
    }
}

TEST(GlesExtensions, SingleStringSplitsAtRunsOfBlanks)
{
    ScriptedDriver d;
    // There is a double blank and a trailing one: a split at each blank would yield empty entries
    // and more than two names.
    d.extensionString = "GL_OES_texture_3D  GL_EXT_sRGB ";
    GlExtensionList list = d.ReadExtensions(d.Table(), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "GL_OES_texture_3D");
    EXPECT_EQ(list[1], "GL_EXT_sRGB");
    EXPECT_TRUE(HasGlExtension(132));
    EXPECT_TRUE(HasGlExtension(75));
    EXPECT_EQ(CountGlBits(), 2);
    // Each name is written with a blank before it, so the text starts with one, while an empty
    // list gives an empty text.
    EXPECT_EQ(JoinGlExtensionNames(list), core::string(" GL_OES_texture_3D GL_EXT_sRGB"));
    EXPECT_EQ(JoinGlExtensionNames(GlExtensionList()), core::string(""));

    d.noExtensionString = true;
    EXPECT_TRUE(d.ReadExtensions(d.Table(), 1).empty());
}

TEST(GlesExtensions, RendererDecidesBetweenSingleStringAndIndexedList)
{
    // The 320 is read through the single string at levels 2 and 4 but through the indexed list at
    // 6, and the 430 uses the indexed list even at 2, so both renderer and level decide.
    struct Case
    {
        const char* renderer;
        int level;
        const char* expected;
    } cases[] = {
        {"Adreno (TM) 320", 2, "GL_EXT_sRGB"},
        {"Adreno (TM) 320", 4, "GL_EXT_sRGB"},
        {"Adreno (TM) 430", 2, "GL_OES_texture_3D"},
        {"Mali-G71", 2, "GL_OES_texture_3D"},
        {"Adreno (TM) 320", 6, "GL_OES_texture_3D"},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        d.renderer = c.renderer;
        // The two sources name different extensions, so the single entry returned tells which one
        // was read.
        d.extensionString = "GL_EXT_sRGB";
        d.indexedExtensions = {"GL_OES_texture_3D"};
        GlExtensionList list = d.ReadExtensions(d.Table(), c.level);
        ASSERT_EQ(list.size(), 1u) << c.renderer << " " << c.level;
        EXPECT_EQ(list[0], c.expected) << c.renderer << " " << c.level;
    }
}

TEST(GlesExtensions, PrefixSelectsTheNameList)
{
    // GL_ and GLX_ names are sought in the GL list and the rest in the web list, with the prefix
    // kept. GL_ANGLE_instanced_arrays therefore finds nothing although ANGLE_instanced_arrays is
    // web bit 0, and GL_OES_texture_3 shows that the start of a longer name is no match.
    struct Case
    {
        const char* name;
        int glBit;   // -1: none
        int webBit;  // -1: none
    } cases[] = {
        {"GLX_MESA_query_renderer", 103, -1},
        {"MESA_query_renderer", -1, -1},
        {"WEBGL_depth_texture", -1, 10},
        {"GL_WEBGL_depth_texture", 144, -1},
        {"GL_ANGLE_instanced_arrays", -1, -1},
        {"GL_OES_texture_3", -1, -1},
        {"ANGLE_instanced_arrays", -1, 0},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        d.indexedExtensions = {c.name};
        d.ReadExtensions(d.Table(), 2);
        // The count also shows that a new read clears the old bits: the first case sets bit 103,
        // and the second expects none.
        EXPECT_EQ(CountGlBits(), c.glBit >= 0 ? 1 : 0) << c.name;
        EXPECT_EQ(CountWebGlBits(), c.webBit >= 0 ? 1 : 0) << c.name;
        if (c.glBit >= 0)
        {
            EXPECT_TRUE(HasGlExtension(c.glBit)) << c.name;
        }
        if (c.webBit >= 0)
        {
            EXPECT_TRUE(HasWebGlExtension(c.webBit)) << c.name;
        }
    }
}

TEST(GlesExtensions, QueryExtensionMatchesWholeEntries)
{
    // The first row needs the search to go on after GL_EXT_sRGB_write_control fails at its end,
    // and XGL_EXT_sRGB needs a check of the start too. The last row differs in letter case alone.
    struct Case
    {
        int level;
        const char* list;
        const char* name;
        bool expected;
    } cases[] = {
        {1, "GL_EXT_sRGB_write_control GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {1, "GL_EXT_sRGB_write_control", "GL_EXT_sRGB", false},
        {1, "GL_EXT_sRGB_write_control GL_OES_depth24", "GL_EXT_sRGB", false},
        {1, "XGL_EXT_sRGB", "GL_EXT_sRGB", false},
        {1, "GL_EXT_sRGB GL_OES_depth24", "GL_EXT_sRGB", true},
        {2, "GL_EXT_sRGB_write_control GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {2, "GL_EXT_sRGB_write_control", "GL_EXT_sRGB", false},
        {2, "GL_EXT_srgb", "GL_EXT_sRGB", false},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        d.extensionString = c.list;
        // The indexed list holds the same names as separate entries.
        std::string rest = c.list;
        // Each round takes the text before the first blank and erases it with the blank; "A B"
        // pushes A here and leaves B for the line after the loop.
        for (size_t at; (at = rest.find(' ')) != std::string::npos; rest.erase(0, at + 1))
            d.indexedExtensions.push_back(rest.substr(0, at));
        d.indexedExtensions.push_back(rest);
        // QueryExtension is given no level, and ReadExtensions is not called in this test, so the
        // level is set in the caps directly.
        GetGraphicsCaps().gles.level = c.level;
        EXPECT_EQ(QueryExtension(d.Table(), c.name), c.expected) << c.level << " '" << c.list << "'";
    }
}

TEST(GlesExtensions, MultisampleVariantsFillTheCoreEntry)
{
    // A listed extension replaces the core function even when that is exported, and the IMG
    // variant wins over the APPLE one. An exported name without its extension is not taken: the
    // last row stays null.
    struct Case
    {
        std::vector<std::string> extensions;
        std::set<std::string> exported;
        const char* expected;  // null: the entry stays empty
    } cases[] = {
        {{"GL_EXT_multisampled_render_to_texture"},
         {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"},
         "glRenderbufferStorageMultisampleEXT"},
        {{"GL_APPLE_framebuffer_multisample"},
         {"glRenderbufferStorageMultisampleAPPLE"},
         "glRenderbufferStorageMultisampleAPPLE"},
        {{"GL_APPLE_framebuffer_multisample", "GL_IMG_multisampled_render_to_texture"},
         {"glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleIMG"},
         "glRenderbufferStorageMultisampleIMG"},
        {{}, {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"},
         "glRenderbufferStorageMultisample"},
        {{}, {"glRenderbufferStorageMultisampleAPPLE"}, nullptr},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver d;
        d.indexedExtensions = c.extensions;
        d.exported = c.exported;
        GlesFunctionTable table = d.Table();
        // The list has to be read before LoadFunctions, which picks the variants by the extensions
        // found.
        d.ReadExtensions(table, 2);
        table.LoadFunctions(2);
        void* entry = reinterpret_cast<void*>(table.glRenderbufferStorageMultisample);
        EXPECT_EQ(entry, c.expected ? ScriptedDriver::Address(c.expected) : nullptr)
            << (c.expected ? c.expected : "none");
    }
}

TEST(GlesExtensions, ExtensionRowsFollowTheirConditions)
{
    ScriptedDriver d;
    d.indexedExtensions = {"GL_KHR_debug", "GL_OES_texture_3D", "GL_EXT_discard_framebuffer", "GL_EXT_texture_buffer"};
    // Some entries have both a suffixed and a plain name exported, so the result shows which one
    // the level prefers and not just which exists.
    d.exported = {"glDebugMessageControlKHR", "glDebugMessageControl", "glTexImage3DOES", "glDiscardFramebufferEXT",
                  "glTexBufferEXT", "glTexBuffer", "glTexStorage2DMultisample"};
    GlesFunctionTable table = d.Table();
    d.ReadExtensions(table, 3);
    table.LoadFunctions(3);
    // Level 3 takes the KHR debug names and the EXT texture buffer.
    EXPECT_EQ(reinterpret_cast<void*>(table.glDebugMessageControl), ScriptedDriver::Address("glDebugMessageControlKHR"));
    EXPECT_EQ(reinterpret_cast<void*>(table.glTexBuffer), ScriptedDriver::Address("glTexBufferEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(table.glTexImage3D), ScriptedDriver::Address("glTexImage3DOES"));
    EXPECT_EQ(reinterpret_cast<void*>(table.glInvalidateFramebuffer), ScriptedDriver::Address("glDiscardFramebufferEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(table.glTexStorage2DMultisample),
              ScriptedDriver::Address("glTexStorage2DMultisample"));
    EXPECT_EQ(table.glTextureView, nullptr);
    EXPECT_FALSE(WasLookedUp(d, "glTextureViewOES"));

    // A desktop level takes the unsuffixed debug names; a core function
    // found first is kept.
    GlesFunctionTable desktop = d.Table();
    // Now the core name exists, and the OES one, still listed and exported, does not displace it.
    // The multisample entry in the test above behaves the other way round.
    d.exported.insert("glTexImage3D");
    desktop.LoadFunctions(10);
    EXPECT_EQ(reinterpret_cast<void*>(desktop.glDebugMessageControl), ScriptedDriver::Address("glDebugMessageControl"));
    EXPECT_EQ(reinterpret_cast<void*>(desktop.glTexBuffer), ScriptedDriver::Address("glTexBuffer"));
    EXPECT_EQ(reinterpret_cast<void*>(desktop.glTexImage3D), ScriptedDriver::Address("glTexImage3D"));
}

TEST(GlesExtensions, CoreNamesAreLookedUpInOrder)
{
    ScriptedDriver d;
    GlesFunctionTable table = d.Table();
    table.LoadFunctions(2);
    // The size is asserted first because the indexes below run up to 206.
    ASSERT_GE(d.lookedUp.size(), 207u);
    EXPECT_EQ(d.lookedUp[0], "glActiveTexture");
    EXPECT_EQ(d.lookedUp[204], "glColorMaski");
    EXPECT_EQ(d.lookedUp[206], "glGetTextureLevelParameteriv");
    std::set<std::string> distinct(d.lookedUp.begin(), d.lookedUp.begin() + 207);
    EXPECT_EQ(distinct.size(), 207u);
    // Nothing exported: every entry is null, the query entries included.
    EXPECT_EQ(table.glGetString, nullptr);
    EXPECT_EQ(table.glDrawBuffer, nullptr);
}

TEST(GlesExtensions, ContextHandles)
{
    EXPECT_EQ(GetCurrentContextHandle(), kNoGlContext);
    GlesFunctionTable table;
    EXPECT_EQ(table.currentContext, kNoGlContext);
    // The empty handle is refused and changes nothing, which the last line checks again once
    // 0x1234 is set. The table takes that number without asking whether such a context exists.
    EXPECT_FALSE(table.SetCurrentContext(kNoGlContext));
    EXPECT_TRUE(table.SetCurrentContext(0x1234));
    EXPECT_EQ(table.currentContext, 0x1234u);
    EXPECT_FALSE(table.SetCurrentContext(kNoGlContext));
    EXPECT_EQ(table.currentContext, 0x1234u);
}
