#pragma once

#include <string>

// Whether an optional feature of the operating system, by its Windows name (such as
// "SMB1Protocol-Client"), is installed and enabled. This system has no such catalogue of
// features to ask, so the answer is always false, which is also what the probe gives for a
// feature it does not know.
bool OptionalFeatureEnabled(const std::string& FeatureName);
