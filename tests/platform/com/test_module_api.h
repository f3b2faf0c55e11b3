// The class served by the test module (test_com_module): a counter.
#pragma once

#include "platform/com/unknown.h"

inline constexpr plat::com::CLSID CLSID_TestCounter =
    plat::com::Guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
inline constexpr plat::com::IID IID_ITestCounter =
    plat::com::Guid("{11223344-5566-7788-99AA-BBCCDDEEFF00}");

struct ITestCounter : plat::com::IUnknown {
  virtual int Next() = 0;

 protected:
  ~ITestCounter() = default;
};
