#include "util/IpText.h"
