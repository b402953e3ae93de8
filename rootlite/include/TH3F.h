#include "TH3.h"
