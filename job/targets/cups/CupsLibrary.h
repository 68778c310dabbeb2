#pragma once

#include <cups/cups.h>

#include <string>

// The functions of libcups that the job calls, by their own names.
#define MOSAIKOR_CUPS_FUNCTIONS(X)                                                                 \
    X(cupsAddOption)                                                                               \
    X(cupsCancelDestJob)                                                                           \
    X(cupsCopyDestInfo)                                                                            \
    X(cupsCreateDestJob)                                                                           \
    X(cupsDoRequest)                                                                               \
    X(cupsEncryption)                                                                              \
    X(cupsFinishDestDocument)                                                                      \
    X(cupsFreeDestInfo)                                                                            \
    X(cupsFreeDests)                                                                               \
    X(cupsFreeOptions)                                                                             \
    X(cupsGetDests2)                                                                               \
    X(cupsGetNamedDest)                                                                            \
    X(cupsGetOption)                                                                               \
    X(cupsLastError)                                                                               \
    X(cupsLastErrorString)                                                                         \
    X(cupsServer)                                                                                  \
    X(cupsSetServer)                                                                               \
    X(cupsStartDestDocument)                                                                       \
    X(cupsUser)                                                                                    \
    X(cupsWriteRequestData)                                                                        \
    X(httpAssembleURIf)                                                                            \
    X(httpClose)                                                                                   \
    X(httpConnect2)                                                                                \
    X(httpSetTimeout)                                                                              \
    X(ippAddString)                                                                                \
    X(ippDelete)                                                                                   \
    X(ippFindAttribute)                                                                            \
    X(ippGetInteger)                                                                               \
    X(ippGetString)                                                                                \
    X(ippNewRequest)                                                                               \
    X(ippPort)

/**
 * libcups, loaded when a print queue is first needed instead of at every start: a run that
 * writes a file never loads the print system's library and the two dozen behind it (TLS,
 * Kerberos, Avahi, D-Bus), which were 6 of the 10 ms that mosaikor-cli took to start.
 *
 *     std::string reason;
 *     if (!LoadCupsLibrary(reason))
 *         return Fail(reason);
 *     http_t* http = Cups().httpConnect2(...);
 */
struct TCupsLibrary
{
#define MOSAIKOR_CUPS_MEMBER(Name) decltype(&::Name) Name = nullptr;
    MOSAIKOR_CUPS_FUNCTIONS(MOSAIKOR_CUPS_MEMBER)
#undef MOSAIKOR_CUPS_MEMBER
};

// Loads libcups once for the whole process (any thread may ask). False when it cannot be loaded
// or lacks a function, with the German reason and the loader's in Reason.
bool LoadCupsLibrary(std::string& Reason);

// The loaded functions; only after LoadCupsLibrary has said true.
const TCupsLibrary& Cups();
