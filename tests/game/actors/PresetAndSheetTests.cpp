// The preset library (lookups by index and name, the baked curve texture),
// the texture sheet loader over real PNG bytes in text assets decoded by the
// engine's image conversion, and the value searches of the front end's
// integer lists, on the null device.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "game/actors/IntListUtil.h"
#include "game/actors/PresetLibrary.h"
#include "game/actors/TextureSheetLoader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ManagedCollect.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

// Runs the actors' data classes on a null graphics device that is installed afresh for each test.
// The helpers make components, text assets and PNG bytes and record what must be destroyed in two
// lists, which TearDown empties while the device is still set. The preset tests fill the library's
// fields by hand and then look up or bake. The sheet test feeds encoded pictures and garbage
// through repeated loads, and the list test needs nothing from the device.
class ActorDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The capabilities are shared by the whole process, so a full copy is taken before the
        // changes below and written back in TearDown. Taken any later, the copy would carry the
        // raised values into other tests.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_Made = rt::New<List<Ref<Z::Object>>>();
    }
    void TearDown() override
    {
        // A destroyed object compares equal to null through op_Equality even while a reference to
        // it is held. Textures that a test or a second bake has already destroyed are therefore
        // passed over here instead of being destroyed twice.
        for (int32_t i = 0; i < m_Made->get_Count(); ++i)
            if (!Z::Object::op_Equality(m_Made->get_Item(i).Get(), nullptr))
                Z::Object::DestroyImmediate(m_Made->get_Item(i).Get());
        for (TextAsset* a : m_Assets)
            DestroySingleObject(a);
        // The list is dropped before the collection, since it would otherwise keep its wrappers
        // reachable. The device goes last, after the objects made on it.
        m_Made = nullptr;
        zeruz_test::CollectManaged();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    template<class T>
    Ref<T> Component()
    {
        // Recording the game object is enough, because destroying it takes the added component
        // along.
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Data"));
        m_Made->Add(Ref<Z::Object>(go));
        return go->AddComponent<T>();
    }
    // A text asset holding the given bytes, as the data builder stores one.
    Ref<Z::TextAsset> Asset(const std::string& bytes)
    {
        TextAsset* a = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        a->Reset();
        // The length is passed explicitly because PNG data contains zero bytes, and a length found
        // by searching for a terminator would cut it short.
        a->SetScript(bytes.data(), bytes.size());
        m_Assets.push_back(a);
        return rt::FromObject<Z::TextAsset>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(a)));
    }
    // PNG bytes of a w x h picture from the engine's own encoder.
    std::string Png(int32_t w, int32_t h)
    {
        Ref<Z::Texture2D> t = rt::New<Z::Texture2D>(w, h, 4, false);
        m_Made->Add(Ref<Z::Object>(t));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                t->SetPixel(x, y, Z::Color(float(x) / float(w), float(y) / float(h), 0.5f, 1.0f));
        t->Apply();
        Ref<rt::Array<uint8_t>> bytes = Z::ImageConversion::EncodeToPNG(t);
        return std::string(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->get_Length()));
    }
    static Ref<PresetLibrary::Preset> Preset(int32_t kind, const char* name)
    {
        // A null name leaves whatever m_sName the constructor set, which gives the tests an
        // unnamed preset.
        Ref<PresetLibrary::Preset> p = rt::New<PresetLibrary::Preset>(kind);
        if (name != nullptr)
            p->m_sName = rt::NewString(name);
        return p;
    }

    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    Ref<List<Ref<Z::Object>>> m_Made;
    std::vector<TextAsset*> m_Assets;
};

TEST_F(ActorDataTest, PresetsAreFoundByOneBasedIndexOrByNameOfKindZeroOnly)
{
    Ref<PresetLibrary> lib = Component<PresetLibrary>();
    Ref<PresetLibrary::Preset> fresh = rt::New<PresetLibrary::Preset>();
    EXPECT_EQ(fresh->m_iKind, -2);
    EXPECT_EQ(fresh->m_fTime, 1.0f);
    EXPECT_TRUE(fresh->m_bFlag);
    EXPECT_EQ(fresh->m_vPairD.x, 1.0f);
    EXPECT_EQ(fresh->m_sName->get_Length(), 0);

    Ref<PresetLibrary::Preset> unnamed = Preset(0, nullptr), other = Preset(1, "Intro"), first = Preset(0, "Intro"), second = Preset(0, "Intro");
    // The order matters: the kind 1 "Intro" comes before both kind 0 ones, so a search that
    // ignored the kind would return it, and first comes before second, so a duplicate name must
    // resolve to the earlier entry.
    for (auto p : {other, unnamed, first, second})
        lib->m_hPresets->Add(p);
    const struct
    {
        const char* name;
        PresetLibrary::Preset* want;
    } cases[] = {{"Intro", first.Get()}, {"", unnamed.Get()}, {"intro", nullptr}, {"Outro", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(lib->FindPreset(rt::NewString(c.name)).Get(), c.want) << '"' << c.name << '"';
    // A kind-1 preset is never found by name, even alone.
    lib->m_hPresets->Clear();
    lib->m_hPresets->Add(other);
    EXPECT_EQ(lib->FindPreset(rt::NewString("Intro")).Get(), nullptr);

    // Lookup by number reads this array, not the list that the name search uses. Number 1 is
    // element 0 and number 2 is element 1; 0, -1 and 3 fall outside and give null.
    lib->m_hPresetArray = rt::NewArray<Ref<PresetLibrary::Preset>>(2);
    (*lib->m_hPresetArray)[0] = first;
    (*lib->m_hPresetArray)[1] = second;
    EXPECT_EQ(lib->GetPreset(1).Get(), first.Get());
    EXPECT_EQ(lib->GetPreset(2).Get(), second.Get());
    for (int32_t n : {0, -1, 3})
        EXPECT_EQ(lib->GetPreset(n).Get(), nullptr) << n;
}

TEST_F(ActorDataTest, TheRampBakesTheClampedCurveIntoA128By1AlphaTextureAndABakeReplacesTheLast)
{
    Ref<PresetLibrary> lib = Component<PresetLibrary>();
    lib->BakeRamp();
    EXPECT_EQ(lib->m_hRampTexture.Get(), nullptr) << "no curve, no texture";

    // From -0.5 to 1.5 over 0..1: stored clamped to 0..1.
    lib->m_hRampCurve = rt::New<Z::AnimationCurve>();
    // Both tangents equal the slope between the keys, (1.5 - -0.5) / 1 = 2, so the curve is the
    // straight line -0.5 + 2t and the expected values can be computed without evaluating a spline.
    lib->m_hRampCurve->AddKey(Z::Keyframe(0.0f, -0.5f, 2.0f, 2.0f));
    lib->m_hRampCurve->AddKey(Z::Keyframe(1.0f, 1.5f, 2.0f, 2.0f));
    lib->BakeRamp();
    Ref<Z::Texture2D> first = lib->m_hRampTexture;
    ASSERT_FALSE(Z::Object::op_Equality(first.Get(), nullptr));
    EXPECT_EQ(first->get_width(), 128);
    EXPECT_EQ(first->get_height(), 1);
    EXPECT_EQ(first->get_format(), PresetLibrary::kAlpha8);
    Ref<rt::Array<Z::Color>> row = first->GetPixels();
    ASSERT_EQ(row->get_Length(), 128);
    for (int32_t i : {0, 16, 32, 64, 96, 127})
    {
        // Texel i samples the curve at i / 128, not i / 127, so the last texel stops just short of
        // the end. Texel 16 gives -0.25, stored as 0; texel 64 gives 0.5; texel 127 gives about
        // 1.48, stored as 1.
        const float v = -0.5f + 2.0f * float(i) / 128.0f;
        const float want = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        // Alpha is stored in 8 bits, so rounding may move it by half a step of 1/255; the rest
        // allows for float error.
        EXPECT_NEAR((*row)[i].a, want, 0.5f / 255.0f + 1e-5f) << i;
    }

    lib->BakeRamp();
    EXPECT_TRUE(Z::Object::op_Equality(first.Get(), nullptr)) << "the first texture outlived the second bake";
    EXPECT_FALSE(Z::Object::op_Equality(lib->m_hRampTexture.Get(), nullptr));
}

TEST_F(ActorDataTest, SheetsDecodeOnLoadIntoNumberedTexturesAndUnloadKeepsTheListLength)
{
    Ref<TextureSheetLoader> empty = Component<TextureSheetLoader>();
    empty->m_hSources = rt::New<List<Ref<Z::TextAsset>>>();
    empty->Load();
    ASSERT_NE(empty->m_hTextures.Get(), nullptr);
    EXPECT_EQ(empty->m_hTextures->get_Count(), 0) << "an empty source list loads nothing";

    Ref<TextureSheetLoader> loader = Component<TextureSheetLoader>();
    loader->m_hSources = rt::New<List<Ref<Z::TextAsset>>>();
    // The bad asset sits between two good ones, so a failed decode must neither stop the load nor
    // shift the later sheet's index or number.
    loader->m_hSources->Add(Asset(Png(6, 4)));
    loader->m_hSources->Add(Asset("not an image at all"));
    loader->m_hSources->Add(Asset(Png(3, 5)));
    loader->Load();
    ASSERT_EQ(loader->m_hTextures->get_Count(), 3);
    const struct
    {
        int32_t w, h;
        const char* name;
    } want[] = {{6, 4, "MenuSheet01"}, {2, 2, "MenuSheet02"}, {3, 5, "MenuSheet03"}};
    // Garbage keeps the sheet's 2 x 2 start, not the decoder's 8 x 8
    // placeholder, and nothing fails.
    Ref<Z::Texture2D> kept[3];
    // GetTexture counts from 0 but the names count from 1: index 0 is "MenuSheet01".
    for (int32_t i = 0; i < 3; ++i)
    {
        kept[i] = loader->GetTexture(i);
        ASSERT_FALSE(Z::Object::op_Equality(kept[i].Get(), nullptr)) << i;
        EXPECT_EQ(kept[i]->get_width(), want[i].w) << i;
        EXPECT_EQ(kept[i]->get_height(), want[i].h) << i;
        EXPECT_TRUE(kept[i]->get_name()->Equals(rt::NewString(want[i].name))) << i;
    }

    // A second load decodes into the same textures; one destroyed
    // elsewhere is made again; a sheet whose bytes went bad keeps the
    // picture it had.
    Z::Object::DestroyImmediate(kept[2].Get());
    loader->m_hSources->set_Item(0, Asset("damaged since"));
    loader->Load();
    // Same object, same 6 x 4 size: a failed decode must not shrink a texture that already holds a
    // picture back to the 2 x 2 start.
    EXPECT_EQ(loader->GetTexture(0).Get(), kept[0].Get());
    EXPECT_EQ(loader->GetTexture(0)->get_width(), 6);
    EXPECT_EQ(loader->GetTexture(0)->get_height(), 4);
    EXPECT_FALSE(Z::Object::op_Equality(loader->GetTexture(2).Get(), nullptr));
    EXPECT_EQ(loader->GetTexture(2)->get_width(), 3);

    loader->Unload();
    ASSERT_EQ(loader->m_hTextures->get_Count(), 3);
    // This compares the raw pointer, so a reference to a destroyed texture would not pass; the
    // slot has to give a real null.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(loader->GetTexture(i).Get(), nullptr) << i;
}

TEST_F(ActorDataTest, IntListSearchesFindAndRemoveTheFirstEqualValueOfEitherKind)
{
    Ref<List<int32_t>> a = rt::New<List<int32_t>>();
    for (int32_t v : {4, -1, 7, -1})
        a->Add(v);
    EXPECT_EQ(IntListUtil::IndexOfValue(a, -1), 1);
    EXPECT_TRUE(IntListUtil::ContainsValue(a, 7));
    EXPECT_FALSE(IntListUtil::ContainsValue(a, 5));
    // Just the first match goes: {4, -1, 7, -1} becomes {4, 7, -1}. Removing the absent 5 changes
    // nothing, so the count is 3 and the remaining -1 is found at index 2.
    IntListUtil::RemoveValue(a, -1);
    IntListUtil::RemoveValue(a, 5);
    ASSERT_EQ(a->get_Count(), 3);
    EXPECT_EQ(a->get_Item(1), 7);
    EXPECT_EQ(IntListUtil::IndexOfValue(a, -1), 2);

    Ref<List<uint32_t>> b = rt::New<List<uint32_t>>();
    // The largest unsigned value has the same bits as -1, yet here it is an ordinary entry. The
    // returned index -1 still means not found, as for 9 below.
    for (uint32_t v : {0xFFFFFFFFu, 3u, 0xFFFFFFFFu})
        b->Add(v);
    EXPECT_EQ(IntListUtil::IndexOfValue(b, 0xFFFFFFFFu), 0);
    IntListUtil::RemoveValue(b, 0xFFFFFFFFu);
    ASSERT_EQ(b->get_Count(), 2);
    EXPECT_EQ(b->get_Item(0), 3u);
    EXPECT_EQ(IntListUtil::IndexOfValue(b, 9u), -1);
}
}  // namespace
