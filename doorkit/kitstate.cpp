// doorkit/kitstate.cpp — the kit's program-wide state.
#include "doorkit/kitstate.h"

namespace doorkit {

CallerInfo callerInfo;
KitState kit;

void ResetDoorKit() {
    callerInfo = CallerInfo{};
    kit = KitState{};
}

}  // namespace doorkit
