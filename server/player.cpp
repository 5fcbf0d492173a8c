#include "server/player.h"

// Out of line so that player.h need not see BotBrain whole.
#include "server/bot.h"

namespace server {

Player::Player() = default;
Player::~Player() = default;
Player::Player(Player&&) noexcept = default;
Player& Player::operator=(Player&&) noexcept = default;

}  // namespace server
