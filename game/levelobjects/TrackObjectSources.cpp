/*
 * Describes the authored track object records to the runtime. For each type, rt_Describe pairs
 * field names with members, and a registration line at the end enters the type. Nothing here runs
 * during play, but a record's field must be listed here as well as declared in the struct.
 */
#include "game/levelobjects/TrackObjectSources.h"

void Game::TrackObjectItem::rt_Describe(rt::ClassBuilder<TrackObjectItem>& b)
{
    // The item is a plain object held in the source component's list, not a component itself, and
    // it is the one type here that carries the serializable flag.
    b.Flags(rt::kClassSerializable)
        .Field("m_hObject", &TrackObjectItem::m_hObject)
        .Field("m_aModels", &TrackObjectItem::m_aModels)
        .Field("m_aGates", &TrackObjectItem::m_aGates);
}

void Game::TrackObjectSource::rt_Describe(rt::ClassBuilder<TrackObjectSource>& b)
{
    // Ctor is bound because it creates the empty item list; the other four types declare none.
    b.Ctor<&TrackObjectSource::Ctor>().Field("m_hItems", &TrackObjectSource::m_hItems).Field("m_bRegister", &TrackObjectSource::m_bRegister);
}

void Game::SwitchSettings::rt_Describe(rt::ClassBuilder<SwitchSettings>& b)
{
    using S = SwitchSettings;
    // The order follows the struct, which puts m_bOffB before m_bOffA. Each name must stay with
    // its own member, or the two sides would trade their off flags.
    b.Field("m_iFrame", &S::m_iFrame)
        .Field("m_fPosition", &S::m_fPosition)
        .Field("m_fLateralA", &S::m_fLateralA)
        .Field("m_fLateralB", &S::m_fLateralB)
        .Field("m_bAltSize", &S::m_bAltSize)
        .Field("m_bOffB", &S::m_bOffB)
        .Field("m_bOffA", &S::m_bOffA)
        .Field("m_iType", &S::m_iType)
        .Field("m_bFlag", &S::m_bFlag)
        .Field("m_bSideA", &S::m_bSideA)
        .Field("m_fSideA", &S::m_fSideA)
        .Field("m_bSideB", &S::m_bSideB)
        .Field("m_fSideB", &S::m_fSideB)
        .Field("m_bStateHashes", &S::m_bStateHashes)
        .Field("m_sModelState", &S::m_sModelState)
        .Field("m_sRigState", &S::m_sRigState);
}

void Game::PadSettings::rt_Describe(rt::ClassBuilder<PadSettings>& b)
{
    using S = PadSettings;
    b.Field("m_iFrame", &S::m_iFrame)
        .Field("m_vValue", &S::m_vValue)
        .Field("m_fValueC", &S::m_fValueC)
        .Field("m_iCurveSet", &S::m_iCurveSet)
        .Field("m_bImpulse", &S::m_bImpulse)
        .Field("m_fImpulseValue", &S::m_fImpulseValue)
        .Field("m_bAltSize", &S::m_bAltSize)
        .Field("m_bStateHashes", &S::m_bStateHashes)
        .Field("m_sModelState", &S::m_sModelState)
        .Field("m_sRigState", &S::m_sRigState);
}

void Game::DualTriggerSettings::rt_Describe(rt::ClassBuilder<DualTriggerSettings>& b)
{
    b.Field("m_vPointA", &DualTriggerSettings::m_vPointA).Field("m_vPointB", &DualTriggerSettings::m_vPointB);
}

ZERUZ_REGISTER(Game::TrackObjectItem)
ZERUZ_REGISTER(Game::TrackObjectSource)
ZERUZ_REGISTER(Game::SwitchSettings)
ZERUZ_REGISTER(Game::PadSettings)
ZERUZ_REGISTER(Game::DualTriggerSettings)
