#include "util/Win1252.h"
