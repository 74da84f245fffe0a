// The shared record tables of the level's element records: every distinct
// sub-object is stored once in a typed table and each record as a row of
// indices into them.  After loading, the rows become finished records whose
// fields refer to the shared entries, and the tables are dropped.  Lists
// are wrapped in holders, since a list of lists cannot be stored.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelElementRecord.h"

namespace Game
{
#define ZERUZ_LIST_HOLDER(Name, T)                                  \
    struct Name : System::Object                                    \
    {                                                               \
        Ref<List<T>> value;                                         \
        void Ctor() { value = rt::New<List<T>>(); }                 \
        void Ctor(Ref<List<T>> list) { value = list; }              \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "Game", #Name) \
        {                                                           \
            b.Ctor<static_cast<void (Name::*)()>(&Name::Ctor)>()    \
                .Field("value", &Name::value);                      \
        }                                                           \
    };
ZERUZ_LIST_HOLDER(IntListHolder, int32_t)
ZERUZ_LIST_HOLDER(FloatListHolder, float)
ZERUZ_LIST_HOLDER(PointListHolder, ZeruzEngine::Vector3)
ZERUZ_LIST_HOLDER(NameListHolder, Ref<System::String>)
ZERUZ_LIST_HOLDER(OffsetListHolder, ZeruzEngine::Vector2)
#undef ZERUZ_LIST_HOLDER

// (table field, element class, record field, is a holder): the fifteen
// indexed tables in row order.
#define ZERUZ_CURVE_CHANNEL_TABLES(X)                                                                                         \
    X(tableA, ElementSampler, m_hSampler, 0) X(tableB, ElementMotion, m_hMotion, 0) X(tableC, ElementTiming, m_hTiming, 0)    \
    X(tableD, ElementPlacement, m_hPlacement, 0) X(tableE, ElementAppearance, m_hAppearance, 0)                               \
    X(tableF, ElementSound, m_hSound, 0) X(tableG, ElementReaction, m_hReaction, 0) X(tableH, ElementTrigger, m_hTrigger, 0) \
    X(curves, ZeruzEngine::AnimationCurve, m_hCurve, 0) X(listsA, IntListHolder, m_hInts, 1)                                  \
    X(listsB, FloatListHolder, m_hFloats, 1) X(listsC, PointListHolder, m_hPoints, 1) X(listsD, NameListHolder, m_hNames, 1) \
    X(tableI, ElementPrompt, m_hPrompt, 0) X(listsE, OffsetListHolder, m_hOffsets, 1)

struct CurveChannelRow : System::Object
{
    int32_t m_iKind;
    int32_t m_iFrame;
    float m_fValue;
#define ZERUZ_ROW_INDEX(table, T, field, holder) int32_t table##Index;
    ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_ROW_INDEX)
#undef ZERUZ_ROW_INDEX
    float m_fEndValue;
    ZERUZ_CLASS(CurveChannelRow, System::Object, "Game.dll", "Game", "CurveChannelRow");
};

struct CurveChannel : System::Object
{
    Ref<List<Ref<CurveChannelRow>>> rows;
    Ref<List<Ref<LevelElementRecord>>> records;
#define ZERUZ_TABLE_FIELD(table, T, field, holder) Ref<List<Ref<T>>> table;
    ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_TABLE_FIELD)
#undef ZERUZ_TABLE_FIELD

    // Every table starts with one default entry, so index 0 always means
    // the default sub-object.
    void Ctor();
    // One record per row, in row order; records sharing an index share the
    // entry.  An index outside its table raises the list's index error.
    void Resolve();
    // The engine's after-load step: resolve once, then drop rows and tables.
    void OnAfterLoad();
    ZERUZ_CLASS(CurveChannel, System::Object, "Game.dll", "Game", "CurveChannel");
};
}  // namespace Game
