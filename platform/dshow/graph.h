// The filter graph manager: holds the filters added to it (a counted reference each),
// connects output pins to input pins directly, and moves every filter through stopped,
// paused and running, the filters nearest the end of the stream first (sources last when
// starting, first when stopping, so a stream thread never delivers into a stopped filter).
#pragma once

#include "platform/dshow/interfaces.h"

namespace plat::dshow {

// New graph manager (IGraphBuilder and IMediaControl) with one reference in *out.
HRESULT CreateFilterGraph(com::REFIID iid, void** out);

// Serves CLSID_FilterGraph from this process through CoCreateInstance (for code that creates
// the graph manager by class identifier). Idempotent.
HRESULT RegisterFilterGraphClass();

}  // namespace plat::dshow
