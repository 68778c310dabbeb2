#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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

// A file could not be opened. Reason is the system's reason alone (empty when not known), for
// messages that name the file in their own words.
class EFOpenError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
    EFOpenError(const std::string& Message, std::string Reason)
        : EMosaikorError(Message)
        , FReason(std::move(Reason))
    {
    }
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

// A file could not be created or emptied.
class EFCreateError : public EFOpenError
{
public:
    using EFOpenError::EFOpenError;
};

// A read or write failed, or took fewer bytes than it was given.
class EInOutError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

// A read or write of a named file failed: which file, what was being done ("lesen",
// "schreiben"), and the system's error number (0 when the file was merely short).
class EFileInOutError : public EInOutError
{
public:
    EFileInOutError(
        const std::string& Message, std::string FileName, std::string Operation, int ErrorCode)
        : EInOutError(Message)
        , FFileName(std::move(FileName))
        , FOperation(std::move(Operation))
        , FErrorCode(ErrorCode)
    {
    }
    const std::string& FileName() const { return FFileName; }
    const std::string& Operation() const { return FOperation; }
    int ErrorCode() const { return FErrorCode; }

private:
    std::string FFileName;
    std::string FOperation;
    int FErrorCode = 0;
};

// A read of a named file failed, or the file ended early.
class EReadError : public EFileInOutError
{
public:
    using EFileInOutError::EFileInOutError;
};

// A write to a named target failed, took fewer bytes, or the target could not be ended.
class EWriteError : public EFileInOutError
{
public:
    using EFileInOutError::EFileInOutError;
};

// The user cancelled the running job; it is no failure and shows no message.
class EJobCancelled : public EMosaikorError
{
public:
    EJobCancelled()
        : EMosaikorError("Abgebrochen")
    {
    }
};

// A text could not be converted to a number.
class EConvertError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};
