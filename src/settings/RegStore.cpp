#include "settings/RegStore.h"
