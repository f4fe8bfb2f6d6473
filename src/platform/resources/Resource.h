#pragma once
#include <string>

namespace cattery {

// Base of everything the resource store hands out; `path` is the game's resource path it was loaded by.
class Resource {
public:
    virtual ~Resource() = default;
    std::string path;
};

}  // namespace cattery
