// The session's 128 overridable operations in slot order: slot, result,
// name, parameters and the base's neutral body (";" where the base does
// more, defined in GameSessionState.cpp).  Slots without a role of their
// own here are hooks named by number.
#pragma once

// Holds the operation table as an X-macro: nothing is declared here until an includer passes its
// own macro as X, which is then called once per row with slot, result, name, parameters and body.
// One list can therefore drive several expansions, such as declarations or forwarding code, that
// stay in step with each other. Rows expand from top to bottom, so virtual functions declared from
// them take the order of the rows. The slot number is just an argument handed to X, and nothing
// here checks it against the row's position.
#define GAME_SESSION_OPERATIONS(X) \
    X(0, void, ForwardObject, (Ref<System::Object>), {}) \
    X(1, void, Hook001, (), {}) \
    X(2, void, Hook002, (), {}) \
    X(3, void, LevelIdleTick, (float), {}) \
    X(4, void, LevelTick, (float), {}) \
    X(5, void, Tick, (float dt), ;) \
    X(6, void, Hook006, (), {}) \
    X(7, bool, Hook007, (), { return false; }) \
    X(8, bool, Hook008, (), { return false; }) \
    X(9, bool, Hook009, (), { return false; }) \
    X(10, bool, IsAlternateSession, (), { return false; }) \
    X(11, bool, Hook011, (), { return false; }) \
    X(12, int32_t, Hook012, (), { return 0; }) \
    X(13, bool, OwnsMusic, (), { return false; }) \
    X(14, bool, Hook014, (), { return false; }) \
    X(15, bool, Hook015, (), { return false; }) \
    X(16, bool, Hook016, (), { return false; }) \
    X(17, bool, Hook017, (), { return false; }) \
    X(18, Ref<System::Object>, Hook018, (), { return nullptr; }) \
    X(19, bool, IsLevelSuspended, (), { return false; }) \
    X(20, bool, CuesEnabled, (), { return false; }) \
    X(21, bool, Hook021, (), { return false; }) \
    X(22, bool, Hook022, (), { return false; }) \
    X(23, void, Hook023, (), {}) \
    X(24, float, GetMusicTime, (), { return 0.0f; }) \
    X(25, float, Hook025, (), { return kNever; }) \
    X(26, float, Hook026, (), { return kNever; }) \
    X(27, Ref<System::Object>, Hook027, (), { return nullptr; }) \
    X(28, void, RegisterLevelRunner, (Ref<LevelRunner>), {}) \
    X(29, void, UnregisterLevelRunner, (Ref<LevelRunner>), {}) \
    X(30, void, BeginLevelLaunch, (Ref<MusicTrackPlayer>, Ref<List<Ref<LevelSectionEntry>>>*), {}) \
    X(31, bool, PollLevelLaunch, (bool, float), { return false; }) \
    X(32, void, FinishLevelLaunch, (int32_t, bool, bool), {}) \
    X(33, void, Hook033, (), {}) \
    X(34, void, Hook034, (), {}) \
    X(35, void, Hook035, (), {}) \
    X(36, void, ReleaseLevel, (), ;) \
    X(37, bool, Hook037, (), { return false; }) \
    X(38, void, Hook038, (), {}) \
    X(39, void, Hook039, (), {}) \
    X(40, void, DetachLevel, (), ;) \
    X(41, void, RequestRestart, (bool soft, int32_t value), ;) \
    X(42, int32_t, Hook042, (), { return -1; }) \
    X(43, int32_t, Hook043, (), { return 0; }) \
    X(44, void, Hook044, (), {}) \
    X(45, bool, IsRestarting, (), ;) \
    X(46, bool, Hook046, (), { return false; }) \
    X(47, bool, SuppressesCheckpoints, (), { return false; }) \
    X(48, bool, IsRunStartFrame, (), ;) \
    X(49, bool, Hook049, (), { return false; }) \
    X(50, bool, AllowsNextCheckpointStart, (), { return false; }) \
    X(51, void, Hook051, (), {}) \
    X(52, float, Hook052, (), { return 1.0f; }) \
    X(53, void, BeginRun, (Ref<LevelRunner> runner, int32_t startFrame, int32_t b, bool fromMusicTime, bool d, int32_t e), ;) \
    X(54, float, Hook054, (), { return 1.0f; }) \
    X(55, Ref<System::Object>, Hook055, (), { return nullptr; }) \
    X(56, Ref<System::Object>, Hook056, (), { return nullptr; }) \
    X(57, void, Hook057, (), {}) \
    X(58, bool, Hook058, (), { return false; }) \
    X(59, bool, Hook059, (), { return false; }) \
    X(60, int32_t, Hook060, (), { return -1; }) \
    X(61, int32_t, Hook061, (), { return -1; }) \
    X(62, int32_t, Hook062, (), { return -1; }) \
    X(63, void, Hook063, (), {}) \
    X(64, void, Hook064, (), {}) \
    X(65, void, Hook065, (), {}) \
    X(66, bool, Hook066, (), { return false; }) \
    X(67, int32_t, Hook067, (), { return 0; }) \
    X(68, bool, Hook068, (), { return false; }) \
    X(69, int32_t, Hook069, (), { return 0; }) \
    X(70, bool, Hook070, (), { return false; }) \
    X(71, float, Hook071, (), { return 1.0f; }) \
    X(72, bool, Hook072, (), { return false; }) \
    X(73, void, Hook073, (), {}) \
    X(74, void, Hook074, (), {}) \
    X(75, void, Hook075, (), {}) \
    X(76, bool, Hook076, (), { return false; }) \
    X(77, void, Hook077, (), {}) \
    X(78, void, Hook078, (), {}) \
    X(79, bool, ShouldTriggerStartAtOnce, (), { return false; }) \
    X(80, int32_t, Hook080, (), { return 0; }) \
    X(81, bool, AllowsTriggerStartAtOnce, (), { return false; }) \
    X(82, float, Hook082, (), { return 1.0f; }) \
    X(83, void, Hook083, (), {}) \
    X(84, bool, Hook084, (), { return false; }) \
    X(85, void, OnStateEvent, (int32_t, int32_t, float), {}) \
    X(86, SessionHandle, Hook086, (), { return SessionHandle(); }) \
    X(87, SessionHandle, Hook087, (), { return SessionHandle(); }) \
    X(88, SessionHandle, Hook088, (), { return SessionHandle(); }) \
    X(89, SessionHandle, Hook089, (), { return SessionHandle(); }) \
    X(90, SessionHandle, Hook090, (), { return SessionHandle(); }) \
    X(91, SessionHandle, Hook091, (), { return SessionHandle(); }) \
    X(92, SessionHandle, Hook092, (), { return SessionHandle(); }) \
    X(93, SessionHandle, ShowPopupAt, (int32_t, bool, ZeruzEngine::Vector3, int32_t), { return SessionHandle(); }) \
    X(94, SessionHandle, Hook094, (), { return SessionHandle(); }) \
    X(95, SessionHandle, Hook095, (), { return SessionHandle(); }) \
    X(96, SessionHandle, Hook096, (), { return SessionHandle(); }) \
    X(97, SessionHandle, Hook097, (), { return SessionHandle(); }) \
    X(98, bool, Hook098, (), { return false; }) \
    X(99, void, Hook099, (), {}) \
    X(100, void, Hook100, (), {}) \
    X(101, bool, QueryOutA, (int32_t*), { return false; }) \
    X(102, bool, Hook102, (), { return false; }) \
    X(103, Ref<System::Object>, Hook103, (), { return nullptr; }) \
    X(104, bool, QueryOutB, (int32_t*), { return false; }) \
    X(105, void, Hook105, (), {}) \
    X(106, void, OnBoost, (), {}) \
    X(107, bool, Hook107, (), { return false; }) \
    X(108, void, Hook108, (), {}) \
    X(109, void, RefreshLevel, (), ;) \
    X(110, bool, Hook110, (), { return false; }) \
    X(111, bool, IncludesRestrictedEvents, (), { return false; }) \
    X(112, bool, Hook112, (), { return false; }) \
    X(113, bool, UsesAltStartFrame, (), { return false; }) \
    X(114, int32_t, Hook114, (), { return -1; }) \
    X(115, Ref<System::Object>, Hook115, (), { return nullptr; }) \
    X(116, float, Hook116, (), { return kNever; }) \
    X(117, float, Hook117, (), { return kNever; }) \
    X(118, float, Hook118, (), { return kNever; }) \
    X(119, float, Hook119, (), { return kNever; }) \
    X(120, void, OnLevelEvent, (int32_t, int32_t), {}) \
    X(121, void, ReportEventAt, (int32_t, int32_t, ZeruzEngine::Vector3), {}) \
    X(122, void, ReportObjectEvent, (int32_t, Ref<System::Object>, int32_t, ZeruzEngine::Vector3), {}) \
    X(123, void, OnLevelEvent3, (int32_t, int32_t, int32_t), {}) \
    X(124, float, Hook124, (), { return 1.0f; }) \
    X(125, void, RaiseScoreEventAt, (int32_t, int32_t, float, float, float), {}) \
    X(126, void, ShowHint, (int32_t), {}) \
    X(127, void, Hook127, (), {})
