#pragma once
// Counters of what happened in this world's shop since the world began: babies born, pets sold and
// money earned. For the timeline and the autoplay's report, not for play: nothing reads them to decide,
// and they are not saved, so a restarted game counts from 0 again.
#include <cstdint>

namespace cattery {

struct ShopStats {
    int64_t born = 0;    // babies a litter brought (not those recreated from the save)
    int64_t sold = 0;    // pets a customer took off a bed
    int64_t earned = 0;  // money added through UpdateMoney with a positive amount (saturating)

    // The current world's counters.
    static ShopStats& Current();
};

}  // namespace cattery
