#pragma once

class GameLua;

// One registration function per area of natives. Each hands its area's table to the
// host, which binds every native in the host table's own order.
void registerHostNatives(GameLua& host);
void registerUtilityNatives(GameLua& host);
void registerFileNatives(GameLua& host);
void registerLevelNatives(GameLua& host);
void registerPhysicsObjectNatives(GameLua& host);
void registerJointNatives(GameLua& host);
void registerWorldQueryNatives(GameLua& host);
void registerGravitySensorNatives(GameLua& host);
void registerTrajectoryNatives(GameLua& host);
void registerParticleNatives(GameLua& host);
void registerDrawingNatives(GameLua& host);
void registerThemeNatives(GameLua& host);
void registerCameraNatives(GameLua& host);
void registerPlatformNatives(GameLua& host);
void registerAnalyticsNatives(GameLua& host);
void registerStoreNatives(GameLua& host);
void registerGameCenterNatives(GameLua& host);
void registerNotificationNatives(GameLua& host);
void registerVideoNatives(GameLua& host);
void registerOnlineNatives(GameLua& host);
