#include "util/TextRoutines.h"
