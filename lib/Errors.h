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

// Where a failure's message puts its detail.
enum class TDetailPlace {
    // On a second line when there is one: "Fehler beim Öffnen von LPT3" LF "reason".
    SecondLine,
    // In the same line behind the quoted name, always: "Fehler beim Lesen von \"a.eps\": reason".
    SameLine,
};

// The one composer of the message of a failure that names what failed: the headline with the
// name ("Fehler beim Öffnen von LPT3"), and the detail, the reason alone, where Place says.
// Every failure class below and every caller that reports a failure by name builds its message
// here and nowhere else.
inline std::string FailureMessage(const std::string& Headline, const std::string& Name,
    const std::string& Detail, TDetailPlace Place = TDetailPlace::SecondLine)
{
    if (Place == TDetailPlace::SameLine)
        return Headline + "\"" + Name + "\": " + Detail;
    return Headline + Name + (Detail.empty() ? std::string() : "\n" + Detail);
}

// A file or a target could not be opened: "Fehler beim Öffnen von NAME", and on a second line
// the reason alone (Detail(), empty when not known).
class EFOpenError : public EMosaikorError
{
public:
    // A message of its own words, for a file that no target names.
    using EMosaikorError::EMosaikorError;
    EFOpenError(const std::string& Name, std::string Detail)
        : EMosaikorError(FailureMessage("Fehler beim Öffnen von ", Name, Detail))
        , FDetail(std::move(Detail))
    {
    }
    const std::string& Detail() const { return FDetail; }

private:
    std::string FDetail;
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
// "schreiben", "beenden"), the system's error number (0 when the file was merely short or the
// target says why in words of its own) and the reason alone (Detail()).
class EFileInOutError : public EInOutError
{
public:
    const std::string& FileName() const { return FFileName; }
    const std::string& Operation() const { return FOperation; }
    int ErrorCode() const { return FErrorCode; }
    const std::string& Detail() const { return FDetail; }

protected:
    EFileInOutError(const std::string& Message, std::string FileName, std::string Operation,
        int ErrorCode, std::string Detail)
        : EInOutError(Message)
        , FFileName(std::move(FileName))
        , FOperation(std::move(Operation))
        , FErrorCode(ErrorCode)
        , FDetail(std::move(Detail))
    {
    }

private:
    std::string FFileName;
    std::string FOperation;
    int FErrorCode = 0;
    std::string FDetail;
};

// A read of a named file failed, or the file ended early: "Fehler beim Lesen von \"NAME\": "
// and the reason, in one line.
class EReadError : public EFileInOutError
{
public:
    EReadError(const std::string& FileName, int ErrorCode, const std::string& Detail)
        : EFileInOutError(
            FailureMessage("Fehler beim Lesen von ", FileName, Detail, TDetailPlace::SameLine),
            FileName, "lesen", ErrorCode, Detail)
    {
    }
};

// A write to a named target failed, took fewer bytes, or the target could not be ended. The
// message names the target alone ("Fehler beim Schreiben nach LPT1"), as a file, a port or
// standard output always said; the system's reason is Detail().
class EWriteError : public EFileInOutError
{
public:
    EWriteError(const std::string& TargetName, std::string Operation, int ErrorCode,
        const std::string& Detail)
        : EWriteError(TargetName, std::move(Operation), ErrorCode, Detail, false)
    {
    }

protected:
    // DetailShown: the detail goes on the message's second line.
    EWriteError(const std::string& TargetName, std::string Operation, int ErrorCode,
        const std::string& Detail, bool DetailShown)
        : EFileInOutError(FailureMessage("Fehler beim Schreiben nach ", TargetName,
                              DetailShown ? Detail : std::string()),
            TargetName, std::move(Operation), ErrorCode, Detail)
    {
    }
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

// The EReadError of a failed read of SourceName (a sink's CopyRange, an open source file):
// ErrorCode is the system's error number, 0 when the file ended before the range did.
[[noreturn]] void ThrowSourceReadError(const std::string& SourceName, int ErrorCode);
