// Creation functions of the module's filters (class factory entries).
#pragma once

#include "outside/filtres_video/filtres_video.h"
#include "platform/dshow/baseclasses.h"

// Declares four creation functions of one signature, outer IUnknown and HRESULT pointer in,
// IUnknown out, so that one function pointer type fits them all.
plat::com::IUnknown* CreePushMPG4(plat::com::IUnknown* outer, plat::com::HRESULT* hr);
plat::com::IUnknown* CreePushMJPG(plat::com::IUnknown* outer, plat::com::HRESULT* hr);
plat::com::IUnknown* CreeDecodeurH264(plat::com::IUnknown* outer, plat::com::HRESULT* hr);
plat::com::IUnknown* CreeDecodeurMPG4(plat::com::IUnknown* outer, plat::com::HRESULT* hr);
