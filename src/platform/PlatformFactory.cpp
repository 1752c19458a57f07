#include "platform/PlatformFactory.h"
