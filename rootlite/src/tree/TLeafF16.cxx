#include "TLeafF16.h"

#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLeafF16, TLeaf, 1)
static rootlite::ClassRegistrar<TLeafF16> gRegTLeafF16("TLeafF16");
