#include "services/GameCenter.h"

GameCenter::GameCenter(GameApp* app, GameLua* host, gr::Context* context)
    : m_app(app), m_host(host), m_context(context) {}

GameCenter::~GameCenter() = default;

bool GameCenter::isGameCenterAvailable() {
    return false;
}

void GameCenter::firstInit() {}
