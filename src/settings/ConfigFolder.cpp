#include "settings/ConfigFolder.h"
