/*
 * Builds the runtime descriptions of two plain data classes and registers both, so each field can
 * be reached by its name. Neither class has behaviour here beyond the hit record's constructor.
 */
#include "game/levelobjects/ZoneProp.h"

void Game::ZonePropAnim::rt_Describe(rt::ClassBuilder<ZonePropAnim>& b)
{
    b.Flags(rt::kClassSerializable)
        .Field("m_iReserved", &ZonePropAnim::m_iReserved)
        .Field("duration", &ZonePropAnim::duration)
        .Field("Scale", &ZonePropAnim::Scale)
        .Field("ScaleX", &ZonePropAnim::ScaleX)
        .Field("ScaleY", &ZonePropAnim::ScaleY)
        .Field("ScaleZ", &ZonePropAnim::ScaleZ)
        .Field("EulerX", &ZonePropAnim::EulerX)
        .Field("EulerY", &ZonePropAnim::EulerY)
        .Field("EulerZ", &ZonePropAnim::EulerZ)
        .Field("Height", &ZonePropAnim::Height)
        .Field("Depth", &ZonePropAnim::Depth)
        .Field("frameCount", &ZonePropAnim::frameCount)
        .Field("frames", &ZonePropAnim::frames);
}

void Game::ZonePropHit::rt_Describe(rt::ClassBuilder<ZonePropHit>& b)
{
    // The constructor is bound because a new record must start with time at the largest float, so
    // that any real time compares as earlier. ZonePropAnim has no such starting value and binds
    // none.
    b.Ctor<&ZonePropHit::Ctor>()
        .Field("m_bUsed", &ZonePropHit::m_bUsed)
        .Field("handled", &ZonePropHit::handled)
        .Field("time", &ZonePropHit::time)
        .Field("hitVector", &ZonePropHit::hitVector)
        .Field("hitValue", &ZonePropHit::hitValue)
        .Field("type", &ZonePropHit::type);
}

ZERUZ_REGISTER(Game::ZonePropAnim)
ZERUZ_REGISTER(Game::ZonePropHit)
