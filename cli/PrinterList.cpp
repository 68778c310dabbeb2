#include "cli/PrinterList.h"

#include <algorithm>
#include <ostream>
#include <string>

std::string FormatPrinterList(const std::vector<TPrintQueue>& Queues)
{
    std::size_t width = 0;
    for (const TPrintQueue& queue : Queues)
        width = std::max(width, queue.Name.size());
    std::string text;
    for (const TPrintQueue& queue : Queues) {
        std::string line =
            queue.Name + std::string(width - queue.Name.size() + 2, ' ') + queue.Description;
        if (queue.IsDefault)
            line += queue.Description.empty() ? "(Standard)" : "  (Standard)";
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

int ListPrinters(std::ostream& Out, std::ostream& Err)
{
    std::vector<TPrintQueue> queues;
    std::string error;
    if (!ListPrintQueues(queues, error)) {
        Err << "mosaikor-cli: " << error << '\n';
        return 1;
    }
    if (queues.empty())
        Err << "mosaikor-cli: Es ist keine Warteschlange eingerichtet.\n";
    Out << FormatPrinterList(queues);
    return 0;
}
