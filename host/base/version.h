// The host libraries' version.
#pragma once

/// e.g. "1.0.0".
const char* HostVersion();
