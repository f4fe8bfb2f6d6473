#pragma once
// A frame's writes on their way from the main thread to the save writer. Internal to platform/prefs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/prefs/PrefValue.h"

namespace cattery::prefs_detail {

struct PrefsRecord {
    std::string key;
    PrefValue value;
};

// Batches are recycled: records past `count` are dead but keep their string capacity, so a steady
// frame refills them without allocating.
struct PrefsBatch {
    uint64_t seq = 0;
    // Delete every key before applying the records (a store reset during the frame).
    bool reset = false;
    uint32_t count = 0;
    std::vector<PrefsRecord> records;

    bool Empty() const { return count == 0 && !reset; }
    void Clear() {
        seq = 0;
        reset = false;
        count = 0;
    }
    PrefsRecord& Append() {
        if (count == records.size()) records.emplace_back();
        return records[count++];
    }
};

// Copies only the meaningful field, into retained capacity.
inline void AssignValue(PrefValue& to, const PrefValue& from) {
    to.kind = from.kind;
    switch (from.kind) {
        case PrefKind::Int:
            to.intValue = from.intValue;
            break;
        case PrefKind::Float:
            to.floatValue = from.floatValue;
            break;
        case PrefKind::Text:
            to.text.assign(from.text);
            break;
    }
}

}  // namespace cattery::prefs_detail
