#include "util/IniFile.h"
