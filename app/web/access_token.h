// The web page's access token: drawn from the system's random source, compared in constant time.
#pragma once

#include <string>

/// 32 random bytes from getrandom(2) as 64 lowercase hex digits; raises std::runtime_error when
/// the system gives no randomness.
std::string NewAccessToken();

/// Whether `given` equals `token`, in a time that does not depend on where they differ.
bool SameToken(const std::string& given, const std::string& token);
