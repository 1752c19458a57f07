#include "util/GuardedApplication.h"
