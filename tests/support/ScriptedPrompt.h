#pragma once
#include "platform/UserPrompt.h"
