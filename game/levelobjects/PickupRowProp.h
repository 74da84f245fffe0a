// A row of identical pieces along the track: touching any piece's box
// collects the whole row at once, and the pieces then play their collect
// poses one after another.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelProp.h"

namespace Game
{
struct PickupAnimTunables;
struct PickupSubAnim;
struct PropReactionTunables;
struct CameraReaction;
struct PlayerReaction;

// Authored on a row's placeholder; read and destroyed when the row begins.
struct PickupRowConfig : ZeruzEngine::MonoBehaviour
{
    bool m_bStraight;
    float m_fDistance;
    float m_fLateral;
    float m_fHeight;
    ZeruzEngine::Vector3 m_vPieceScale;
    int32_t m_iTrackMode;
    ZERUZ_CLASS(PickupRowConfig, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PickupRowConfig");
};

struct PickupRowProp : LevelProp
{
    static inline const ZeruzEngine::Vector3 s_vPieceTriggerSize = ZeruzEngine::Vector3(5.0f, 3.0f, 2.0f);
    static inline Ref<PickupAnimTunables> s_hTunables;
    static inline Ref<PropReactionTunables> s_hReactions;

    alignas(8) Ref<List<Ref<SceneNode>>> m_lPieces;
    Ref<List<Ref<TriggerZone>>> m_lPieceZones;

    void Ctor();
    void Ctor(Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance, Ref<ZeruzEngine::GameObject> trigger, Ref<LevelRunner> runner);
    void SetVisible(bool visible) override;
    void Begin() override;
    void Reset() override;
    void OnTriggered() override;
    bool Update(float delta, float levelTime) override;
    // While collected: this frame's reaction curves at the time since
    // collection into the player's input scale and the two records.
    void ApplyReactions(CameraReaction* camera, PlayerReaction* player);

    // The track distance of piece i of n, the first farthest along.
    static float PieceDistance(int32_t i, int32_t n, float pieceDepth, float distance);
    // Seconds from collection until the row hides: the collect entry's
    // length plus one stagger per piece, 1 s without an entry.
    static float CollectLength(float duration, float delay, int32_t n);
    ZERUZ_CLASS(PickupRowProp, LevelProp, "Game.dll", "Game", "PickupRowProp");

private:
    void PosePiece(SceneNode* piece, PickupSubAnim* e, float t);
    void Layout(PickupRowConfig* config);
};
}  // namespace Game
