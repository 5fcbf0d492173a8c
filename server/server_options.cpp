/*
 * Supplies the default arena path, fixed when the server is built.
 */
#include "server/server_options.h"

namespace server {

std::string DefaultArenaPath() { return TB_ARENA_PATH; }

}  // namespace server
