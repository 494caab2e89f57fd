// Names parameterised test cases after the `Name` member of their parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace livro_test {

/// Use as the name generator of INSTANTIATE_TEST_SUITE_P for case structs with a `Name`.
struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& param) const {
    return param.param.Name;
  }
};

}  // namespace livro_test
