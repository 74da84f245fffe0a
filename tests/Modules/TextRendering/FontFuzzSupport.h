// The object model with the font class for the fuzz target and its seeds,
// and the stored layouts the target reads: byte 0 of an input picks one.
#pragma once
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Modules/TextRendering/FontSerializeSupport.h"

namespace fontfuzz
{
inline void InitOnce()
{
    static const bool done = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        TextRendering::RegisterFontClass();
        InitializeObjectModel();
        return true;
    }();
    (void)done;
}

inline TextRendering::Font* NewFont()
{
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName("Fuzz");
    return font;
}

// Reader kinds: 0 streamed; 1 safe over the current tree; 2, 3 safe over
// the trees of stored versions 3 (grid fields) and 1.
enum : uint8_t { kFuzzStreamed = 0, kFuzzSafeCurrent = 1, kFuzzSafeVersion3 = 2, kFuzzSafeVersion1 = 3, kFuzzReaderCount = 4 };

inline const TypeTree& TreeOf(uint8_t kind)
{
    static const TypeTree* trees[kFuzzReaderCount] = {};
    if (trees[kind] == nullptr)
    {
        TypeTree* tree = new TypeTree();
        if (kind == kFuzzSafeCurrent)
        {
            TextRendering::Font* font = NewFont();
            TypeTreeGenerator generator(*tree, 0, font, sizeof(*font));
            font->VirtualRedirectTransfer(generator);
            DestroySingleObject(font);
        }
        else
        {
            fonttest::StoredOldFont old;
            old.version = kind == kFuzzSafeVersion3 ? 3 : 1;
            old.gridFont = true;
            *tree = old.Write().first;
        }
        trees[kind] = tree;
    }
    return *trees[kind];
}
} // namespace fontfuzz
