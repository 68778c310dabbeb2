/*
 * Maps queue names to prefixed port names and back; QueueOfPort cuts by length without checking
 * the prefix.
 */
#include "job/PortAssignment.h"

bool IsQueuePort(const std::string& Port) { return Port.starts_with(CupsPortPrefix); }

std::string QueueOfPort(const std::string& Port) { return Port.substr(CupsPortPrefix.size()); }

std::string QueuePort(const std::string& Queue) { return std::string(CupsPortPrefix) + Queue; }
