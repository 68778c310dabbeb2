/*
 * Gives false for any name, without looking at it.
 */
#include "platform/FeatureProbe.h"

bool OptionalFeatureEnabled(const std::string&) { return false; }
