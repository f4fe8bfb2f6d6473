/*
 * Looks the counters up by world, so callers pass no world.
 */
#include "core/ShopStats.h"

#include "platform/core/WorldLocal.h"

namespace cattery {

ShopStats& ShopStats::Current() {
    return WorldLocal<ShopStats>();
}

}  // namespace cattery
