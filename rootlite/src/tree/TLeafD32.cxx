#include "TLeafD32.h"

#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLeafD32, TLeaf, 1)
static rootlite::ClassRegistrar<TLeafD32> gRegTLeafD32("TLeafD32");
