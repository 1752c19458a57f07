#include "platform/HeadlessPrompt.h"
