#include "settings/Language.h"
