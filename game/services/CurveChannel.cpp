/*
 * Turns rows of table indices into finished element records once the data is loaded. One macro
 * list of tables drives the constructor, the resolving, the clearing and the field descriptions,
 * so a table added to that list reaches all four. OnAfterLoad resolves while rows and tables are
 * still full and then empties them; the records keep the shared entries alive through their own
 * references.
 */
#include "game/services/CurveChannel.h"

namespace Game
{
namespace
{
template<class T, bool Holder>
struct TableEntry
{
    // The record takes the entry itself, or the list a holder holds.
    static auto Take(const Ref<T>& entry)
    {
        // Has to be a compile-time branch: a plain entry class need not have a value member, and
        // the branch not taken is not instantiated for it.
        if constexpr (Holder)
            return entry->value;
        else
            return entry;
    }
};
}  // namespace

void CurveChannel::Ctor()
{
    rows = rt::New<List<Ref<CurveChannelRow>>>();
    records = rt::New<List<Ref<LevelElementRecord>>>();
#define ZERUZ_TABLE_MAKE(table, T, field, holder) \
    table = rt::New<List<Ref<T>>>();              \
    table->Add(rt::New<T>());
    ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_TABLE_MAKE)
#undef ZERUZ_TABLE_MAKE
}

void CurveChannel::Resolve()
{
    records->Clear();
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        CurveChannelRow* row = rows->get_Item(i).Get();
        Ref<LevelElementRecord> r = rt::New<LevelElementRecord>();
        r->m_iKind = row->m_iKind;
        r->m_iFrame = row->m_iFrame;
        r->m_fValue = row->m_fValue;
// Token pasting forms the index name, so listsA is read at row->listsAIndex. Two rows that both
// hold 3 there get the same list object, so a change made through one record shows in the other.
#define ZERUZ_TABLE_TAKE(table, T, field, holder) r->field = TableEntry<T, holder>::Take(table->get_Item(row->table##Index));
        ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_TABLE_TAKE)
#undef ZERUZ_TABLE_TAKE
        r->m_fEndValue = row->m_fEndValue;
        records->Add(r);
    }
}

void CurveChannel::OnAfterLoad()
{
    // Resolve must come before the clearing: run afterwards, it would empty the records and find
    // no rows to refill them.
    Resolve();
    rows->Clear();
#define ZERUZ_TABLE_CLEAR(table, T, field, holder) table->Clear();
    ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_TABLE_CLEAR)
#undef ZERUZ_TABLE_CLEAR
}
}  // namespace Game

void Game::CurveChannelRow::rt_Describe(rt::ClassBuilder<CurveChannelRow>& b)
{
// Each expansion is one more link in the builder chain below, so it carries no semicolon.
#define ZERUZ_ROW_FIELD(table, T, field, holder) .Field(#table "Index", &CurveChannelRow::table##Index)
    b.Field("m_iKind", &CurveChannelRow::m_iKind)
        .Field("m_iFrame", &CurveChannelRow::m_iFrame)
        .Field("m_fValue", &CurveChannelRow::m_fValue) ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_ROW_FIELD)
        .Field("m_fEndValue", &CurveChannelRow::m_fEndValue);
#undef ZERUZ_ROW_FIELD
}

void Game::CurveChannel::rt_Describe(rt::ClassBuilder<CurveChannel>& b)
{
#define ZERUZ_TABLE_DESCRIBE(table, T, field, holder) .Field(#table, &CurveChannel::table)
    b.Ctor<&CurveChannel::Ctor>()
        .Field("rows", &CurveChannel::rows)
        .Field("records", &CurveChannel::records) ZERUZ_CURVE_CHANNEL_TABLES(ZERUZ_TABLE_DESCRIBE)
        .Method<&CurveChannel::Resolve>("Resolve")
        .Method<&CurveChannel::OnAfterLoad>("OnAfterLoad");
#undef ZERUZ_TABLE_DESCRIBE
}

ZERUZ_REGISTER(Game::IntListHolder)
ZERUZ_REGISTER(Game::FloatListHolder)
ZERUZ_REGISTER(Game::PointListHolder)
ZERUZ_REGISTER(Game::NameListHolder)
ZERUZ_REGISTER(Game::OffsetListHolder)
ZERUZ_REGISTER(Game::CurveChannelRow)
ZERUZ_REGISTER(Game::CurveChannel)
