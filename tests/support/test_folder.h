// A fresh folder of the running test, under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

namespace livro_test {

/// Creates `<tmp>/<prefix>-<pid>-<test name>` empty (removing what an earlier run left) and
/// returns it; '/' of parameterised names becomes '_'.
std::filesystem::path FreshTestFolder(const std::string& prefix);

}  // namespace livro_test
