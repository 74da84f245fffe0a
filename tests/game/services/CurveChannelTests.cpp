// The shared record tables: default entries at index 0, rows resolved into
// records that share their tables' entries, the after-load step dropping
// rows and tables, and indices outside a table.
#include <gtest/gtest.h>

#include "game/services/CurveChannel.h"
#include "tests/game/GameTestSupport.h"

namespace curvechanneltest
{
using namespace Game;
using gametest::Thrown;
namespace Z = ZeruzEngine;

// Derives the frame and the end value from the arguments so that each row is recognisable after
// resolving: kind 4 gives frame 40, and value 3.5 gives end value -3.5. Indices not set here stay
// 0 and lead to the default entries.
Ref<CurveChannelRow> Row(int32_t kind, int32_t curve, int32_t floats, float value)
{
    Ref<CurveChannelRow> r = rt::New<CurveChannelRow>();
    r->m_iKind = kind;
    r->m_iFrame = kind * 10;
    r->m_fValue = value;
    r->curvesIndex = curve;
    r->listsBIndex = floats;
    r->m_fEndValue = -value;
    return r;
}

TEST(CurveChannel, AContainerMadeInCodeResolvesRowsOfZerosToItsDefaults)
{
    Ref<CurveChannel> c = rt::New<CurveChannel>();
    EXPECT_EQ(c->rows->get_Count(), 0);
    EXPECT_EQ(c->records->get_Count(), 0);
// The table list calls the macro once for each table, so a table added to the list is checked here
// too. Only the table's name is used, and it is printed when a check fails.
#define EXPECT_ONE_DEFAULT(table, T, field, holder) EXPECT_EQ(c->table->get_Count(), 1) << #table;
    ZERUZ_CURVE_CHANNEL_TABLES(EXPECT_ONE_DEFAULT)
#undef EXPECT_ONE_DEFAULT
    EXPECT_EQ(c->curves->get_Item(0)->get_length(), 0);
    // The default entry of a list table is a holder with an empty list in it, so a resolved record
    // gets a list and not null.
    EXPECT_EQ(c->listsD->get_Item(0)->value->get_Count(), 0);
    c->rows->Add(rt::New<CurveChannelRow>());
    c->rows->Add(rt::New<CurveChannelRow>());
    c->Resolve();
    ASSERT_EQ(c->records->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        LevelElementRecord* r = c->records->get_Item(i).Get();
        EXPECT_EQ(r->m_hSampler.Get(), c->tableA->get_Item(0).Get());
        EXPECT_EQ(r->m_hTrigger.Get(), c->tableH->get_Item(0).Get());
        EXPECT_EQ(r->m_hCurve.Get(), c->curves->get_Item(0).Get());
        // The holder's list, not the holder.
        EXPECT_EQ(r->m_hInts.Get(), c->listsA->get_Item(0)->value.Get());
        EXPECT_EQ(r->m_hOffsets.Get(), c->listsE->get_Item(0)->value.Get());
        EXPECT_EQ(r->m_hPrompt.Get(), c->tableI->get_Item(0).Get());
    }
}

TEST(CurveChannel, RowsSharingAnIndexShareTheEntryAndAfterLoadKeepsOnlyTheRecords)
{
    // The constructor has already put the default at index 0 of each table, so the curve and the
    // list added below land at index 1.
    Ref<CurveChannel> c = rt::New<CurveChannel>();
    Ref<Z::AnimationCurve> shared = rt::New<Z::AnimationCurve>();
    shared->AddKey(Z::Keyframe(2.0f, 1.0f));
    c->curves->Add(shared);
    Ref<List<float>> values = rt::New<List<float>>();
    values->Add(0.5f);
    c->listsB->Add(rt::New<FloatListHolder>(values));
    // The first two rows share the curve and the first and third share the floats, while index 0
    // gives the remaining two the defaults.
    c->rows->Add(Row(3, 1, 1, 1.5f));
    c->rows->Add(Row(4, 1, 0, 2.5f));
    c->rows->Add(Row(5, 0, 1, 3.5f));
    c->Resolve();
    // Resolving again rebuilds the same records rather than adding to them.
    c->Resolve();
    ASSERT_EQ(c->records->get_Count(), 3);
    LevelElementRecord* a = c->records->get_Item(0).Get();
    LevelElementRecord* b = c->records->get_Item(1).Get();
    LevelElementRecord* d = c->records->get_Item(2).Get();
    EXPECT_EQ(a->m_hCurve.Get(), shared.Get());
    EXPECT_EQ(b->m_hCurve.Get(), shared.Get());
    EXPECT_NE(d->m_hCurve.Get(), shared.Get());
    EXPECT_EQ(a->m_hFloats.Get(), values.Get());
    EXPECT_EQ(d->m_hFloats.Get(), values.Get());
    EXPECT_NE(b->m_hFloats.Get(), values.Get());
    EXPECT_EQ(a->m_iKind, 3);
    EXPECT_EQ(b->m_iFrame, 40);
    EXPECT_EQ(d->m_fValue, 3.5f);
    EXPECT_EQ(d->m_fEndValue, -3.5f);

    // The records hold references to the entries themselves, so curves and lists live on when the
    // tables that carried them are emptied.
    c->OnAfterLoad();
    EXPECT_EQ(c->rows->get_Count(), 0);
#define EXPECT_EMPTY(table, T, field, holder) EXPECT_EQ(c->table->get_Count(), 0) << #table;
    ZERUZ_CURVE_CHANNEL_TABLES(EXPECT_EMPTY)
#undef EXPECT_EMPTY
    ASSERT_EQ(c->records->get_Count(), 3);
    EXPECT_EQ(c->records->get_Item(1)->m_hCurve.Get(), shared.Get());
    // Nothing is left to resolve a second time.
    c->Resolve();
    // Resolve rebuilds the records from the rows, and those are gone. Calling it after the
    // after-load step therefore loses the three records.
    EXPECT_EQ(c->records->get_Count(), 0);
}

TEST(CurveChannel, AnIndexOutsideItsTableRaisesTheListsIndexError)
{
    Ref<CurveChannel> c = rt::New<CurveChannel>();
    // Only the default entry exists, so 1 is the first index past the end and -1 lies before the
    // start.
    for (int32_t index : {1, -1})
    {
        // The row that raised in the previous round is still in the list. Left there, it would
        // raise first again and the new index would never be reached.
        c->rows->Clear();
        c->rows->Add(Row(1, index, 0, 0.0f));
        EXPECT_EQ(Thrown([&] { c->Resolve(); }), "ArgumentOutOfRangeException") << index;
    }
}
}  // namespace curvechanneltest
