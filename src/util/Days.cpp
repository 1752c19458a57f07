#include "util/Days.h"
