// The transform paths, for the differential tests that run each routine on
// every path the library has: a suite derived from OnEachPath gets the path
// as its parameter (path()), and a path this processor cannot run is
// skipped and says so. The scratch of each call is sized for, and carries,
// that path, so everything beneath it takes the path too.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "number/ntt.h"
#include "number/tuning.h"

inline const char* path_name(limb::TransformPath p) {
  return p == limb::TransformPath::ifma   ? "ifma"
         : p == limb::TransformPath::avx2 ? "avx2"
                                          : "scalar";
}

class OnEachPath : public testing::TestWithParam<limb::TransformPath> {
 protected:
  void SetUp() override {
    if (!limb::detail::transform_path_available(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the " << path_name(GetParam()) << " path";
    }
  }
  limb::TransformPath path() const { return GetParam(); }
};

// Instantiates the TEST_Ps of `suite` (derived from OnEachPath) once per
// path, named for it.
#define FWCALC_ON_EACH_PATH(suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Paths, suite,                                                           \
                           testing::Values(limb::TransformPath::scalar, limb::TransformPath::avx2, \
                                           limb::TransformPath::ifma),                             \
                           [](const testing::TestParamInfo<limb::TransformPath>& info) {           \
                             return std::string(path_name(info.param));                            \
                           })
