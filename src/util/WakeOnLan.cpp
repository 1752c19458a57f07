#include "util/WakeOnLan.h"
