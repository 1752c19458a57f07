#include "util/AtomicFile.h"
