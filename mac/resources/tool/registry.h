// The registered picture areas (the tool's side of pictures.h).
#pragma once

#include <string>
#include <vector>

#include "mac/resources/tool/pictures.h"

namespace corvex::macres {

struct Area {
    std::string name;
    AreaPainter painter;
};

std::vector<Area> &Areas();

} // namespace corvex::macres
