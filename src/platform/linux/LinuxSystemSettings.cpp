#include "platform/linux/LinuxSystemSettings.h"
