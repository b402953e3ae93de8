/*
 * Supplies the class implementation macro for TChainElement, a TNamed.
 */
#include "TChainElement.h"

RL_CLASS_IMPL(TChainElement, TNamed, 3)
