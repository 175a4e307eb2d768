#include "hytekengine.h"
