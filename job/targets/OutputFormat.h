#pragma once

#include "job/settings/JobSettings.h"

#include <string>

// The format a file target gets: Requested unless it is ByName, else the one its name asks
// for (".pdf", ".png", letter case ignored), else PostScript.
TOutputFormat FileTargetFormat(TOutputFormat Requested, const std::string& FileName);
