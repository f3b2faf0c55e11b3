// The component layer in one include.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/instance.h"
#include "platform/com/registry.h"
#include "platform/com/taskmem.h"
#include "platform/com/unknown.h"
