#include "platform/linux/LinuxSystemInfo.h"
