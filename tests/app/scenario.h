// One session of a user, played on the headless backend and on the Qt window:
// the pictures after the marked steps must be the same, pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/resource.h"

namespace lumvex::testing {

struct Step {
    enum class Kind { Add, Command, Press, Release };
    Kind kind;
    std::string file;  // Add: a file of samples/
    uint32_t id = 0;   // Command
    int x = 0, y = 0;  // Press, Release (client pixels)
    std::string picture;  // non-empty: the client area is compared after this step
};

inline const std::vector<Step>& SmokeScenario()
{
    using K = Step::Kind;
    static const std::vector<Step> steps = {
        {K::Command, "", 0, 0, 0, "empty"},  // id 0: no command, only the start
        {K::Add, "li-ion-discharge.raz", 0, 0, 0, "one-graph"},
        {K::Add, "lead-acid-12v.raz", 0, 0, 0, ""},
        {K::Add, "nimh-cell.raz", 0, 0, 0, "three-graphs"},
        {K::Command, "", ID_LINE_WIDTH_3, 0, 0, "width-3"},
        {K::Command, "", ID_DELETE_GRAPH_1, 0, 0, "deleted-1"},
        {K::Press, "", 0, 400, 200, "readout"},
        {K::Release, "", 0, 400, 200, "released"},
        {K::Command, "", ID_LINE_WIDTH_1, 0, 0, ""},
        {K::Command, "", ID_DELETE_ALL, 0, 0, "deleted-all"},
        {K::Add, "pack-48v.zar", 0, 0, 0, "after-delete-all"},
    };
    return steps;
}

}  // namespace lumvex::testing
