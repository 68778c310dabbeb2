#include "job/targets/PortAssignment.h"

bool IsQueuePort(const std::string& Port) { return Port.starts_with(CupsPortPrefix); }

std::string QueueOfPort(const std::string& Port) { return Port.substr(CupsPortPrefix.size()); }

std::string QueuePort(const std::string& Queue) { return std::string(CupsPortPrefix) + Queue; }

std::string QueueDisplayName(const std::string& Queue)
{
    return Queue.empty() ? std::string("Standarddrucker") : Queue;
}
