#include "app/Registration.h"

namespace cattery {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
}

}  // namespace cattery
