// The filter-graph layer in one include.
#pragma once

#include "platform/dshow/allocator.h"
#include "platform/dshow/baseclasses.h"
#include "platform/dshow/graph.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/types.h"
#include "platform/dshow/video.h"
