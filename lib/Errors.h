#pragma once

#include <stdexcept>
#include <string>

// The program's exception family. Every exception carries the text the user will see;
// whoever catches one shows what() as it stands. Helpers that report by result throw none.
class EMosaikorError : public std::runtime_error
{
public:
    explicit EMosaikorError(const std::string& Message)
        : std::runtime_error(Message)
    {
    }
};

// A file could not be opened.
class EFOpenError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

// A file could not be created or emptied.
class EFCreateError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

// A read or write failed, or took fewer bytes than it was given.
class EInOutError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

// A text could not be converted to a number.
class EConvertError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};
