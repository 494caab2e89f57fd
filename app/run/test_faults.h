// Faults a test injects into a run through the internal LIVRO_ICMS_INTERNAL_TEST_FAULT setting
// ("exchange:trace", "write:book", "pause:commit"): never set by a user, read only here.
#pragma once

#include <string>

namespace livro {

/// Whether the setting asks for a fault at `step` of the output `what` ("book", "split",
/// "trace", "dump"; "commit" for the numbering).
bool TestFaultAt(const char* step, const std::string& what);

/// With "pause:commit" set: says on standard error that the run pauses, then waits two seconds
/// (a test interrupts or kills the run meanwhile).
void PauseForTestAt(const std::string& what);

}  // namespace livro
