#pragma once
// What every committed save of the game holds, however the game stopped (a kill included), read from
// the store alone:
//   "Money"                    decimal text, 0 or more
//   "currBuildValue_" + zone   decimal text, 0 or more (the amount paid into the zone)
//   "petnum_" + bed            an int from 0 to the bed's places, with "pet_<i>" + bed for every i below
//                              it holding a gene code
//   "崽子数量" + room           an int, 0 or more (the babies waiting in the room)
//   "carrypets"                text: gene codes joined by ",", or empty
//   "floorcash"                an int, 0 or more (the pickups lying on the floor)
// Keys the save does not hold yet are fine: a fresh save has none of them.
#include <cstdint>
#include <string>
#include <vector>

namespace cattery {

class PrefsStore;

// One message for each broken promise, naming its key; none when the save keeps them all.
std::vector<std::string> CheckSaveInvariants(const PrefsStore& store, int32_t bedPlaces);

// The places of a bed: the Bed component's maxPets in the bed template (Beds/Bed.json under the first
// resource folder); the component's default when the template does not say.
int32_t BedPlaces();

}  // namespace cattery
