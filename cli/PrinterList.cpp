/*
 * Fetches the print queues and turns them into aligned text lines, with the list on one stream and
 * messages on the other.
 */
#include "cli/PrinterList.h"

#include "cli/TerminalText.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

std::string Shown(const std::string& Text, bool ToTerminal)
{
    if (ToTerminal)
        return WithoutControls(Text);
    std::string shown = Text;
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
    return shown;
}

} // namespace

std::string FormatPrinterList(const std::vector<TPrintQueue>& Queues, bool ToTerminal)
{
    // The cleaned texts go into a copy before the width is measured, since cleaning can shorten a
    // name: a two-byte control character becomes one "?".
    std::vector<TPrintQueue> shown = Queues;
    std::size_t width = 0;
    for (TPrintQueue& queue : shown) {
        queue.Name = Shown(queue.Name, ToTerminal);
        queue.Description = Shown(queue.Description, ToTerminal);
        width = std::max(width, queue.Name.size());
    }
    std::string text;
    for (const TPrintQueue& queue : shown) {
        // The longest name gets two blanks after it. With names of 4 and 7 bytes, width is 7 and
        // the shorter one gets 7 - 4 + 2 = 5. The subtraction cannot wrap, as width is the maximum
        // of these sizes.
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

int ListPrinters(std::ostream& Out, std::ostream& Err, bool OutIsTerminal)
{
    std::vector<TPrintQueue> queues;
    std::string error;
    if (!ListPrintQueues(queues, error)) {
        Err << "mosaikor-cli: " << error << '\n';
        return 1;
    }
    if (queues.empty())
        Err << "mosaikor-cli: Es ist keine Warteschlange eingerichtet.\n";
    Out << FormatPrinterList(queues, OutIsTerminal);
    return 0;
}
