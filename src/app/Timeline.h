#pragma once
// The shop's figures once a second of play, for `cattery sim --autoplay --timeline FILE` and the report
// drawn from it (scripts/report). FILE is CSV with the header kTimelineHeader and one row per second;
// beside it FILE.activity.csv ("t,activity") says what the player did in that second (the activity that
// took most of its frames, Autoplay's words).
//
// t counts seconds of this run's own play from 0: a run restarted from a save starts again at 0, and so
// do born, sold and earned (ShopStats is not saved); money, carried, onbeds, helpers and zones come from
// the scene and the store and go on where the save left them.
#include <cstdint>
#include <fstream>
#include <string>

namespace cattery {

class Scene;

inline constexpr const char* kTimelineHeader =
    "t,money,earned,born,carried,onbeds,sold,customers,helpers,zones";

struct TimelineRow {
    int64_t t = 0;
    int64_t money = 0;
    int64_t earned = 0;
    int64_t born = 0;
    int64_t carried = 0;  // pets in the player's hands
    int64_t onbeds = 0;   // pets on every bed
    int64_t sold = 0;
    int64_t customers = 0;  // customers in the shop
    int64_t helpers = 0;    // helpers hired ("helpernum")
    int64_t zones = 0;      // zones unlocked: the beds and rooms standing
};

// The figures of the current world's shop at second `t`.
TimelineRow SampleShop(const Scene& scene, int64_t t);
// The row as the CSV holds it, without the line's end.
std::string TimelineLine(const TimelineRow& r);

// Writes the two files as the rows come, each row flushed as it is written; a file that cannot be
// written is reported by Open.
class TimelineWriter {
public:
    // False after logging that FILE or its activity file cannot be written.
    bool Open(const std::string& file);
    void Add(const TimelineRow& row, const char* activity);
    // False after logging that the files did not reach the disk.
    bool Close();

private:
    std::string file_;
    std::ofstream rows_;
    std::ofstream activity_;
};

}  // namespace cattery
