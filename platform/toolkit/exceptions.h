#pragma once
// The toolkit's exceptions. Every one derives from CXlRuntimeException, the
// type a worksheet entry's frame catches; anything else is not the toolkit's.
#include <stdexcept>
#include <string>

class CXlOper;

class CXlRuntimeException : public std::runtime_error {
public:
    explicit CXlRuntimeException(const std::string& message) : std::runtime_error(message) {}
};

// A value could not be converted to what the function asked for.
class CXlConversionException : public CXlRuntimeException {
public:
    using CXlRuntimeException::CXlRuntimeException;
};

// A value was read before anything was assigned to it.
class CXlUninitializedOperException : public CXlConversionException {
public:
    CXlUninitializedOperException();
};

// Carries the error value the cell should show.
class CXlErrorException : public CXlRuntimeException {
public:
    explicit CXlErrorException(int errorCode);
    int GetErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// A hardware fault turned into an exception. Nothing raises it on this
// platform (faults are not translated); it exists for code that names it.
class CXlStructuredException : public CXlRuntimeException {
public:
    explicit CXlStructuredException(unsigned int code);
    unsigned int GetCode() const noexcept { return code_; }

private:
    unsigned int code_;
};

#define QN_TOOLKIT_EXCEPTION(Name)                        \
    class Name : public CXlRuntimeException {             \
    public:                                               \
        using CXlRuntimeException::CXlRuntimeException;   \
        Name();                                           \
    };

QN_TOOLKIT_EXCEPTION(CXlIllegalArgumentException)
QN_TOOLKIT_EXCEPTION(CXlEmptyArrayException)
QN_TOOLKIT_EXCEPTION(CXlArrayTooLargeException)
QN_TOOLKIT_EXCEPTION(CXlOutOfRangeException)
QN_TOOLKIT_EXCEPTION(CXlBadOperTypeException)
QN_TOOLKIT_EXCEPTION(CXlStringTooLongException)
QN_TOOLKIT_EXCEPTION(CXlComException)
#undef QN_TOOLKIT_EXCEPTION

// The older name of the index exception.
using CXlIndexOutOfRangeException = CXlOutOfRangeException;

// A call into Excel answered with a failure code.
class CXlApiException : public CXlRuntimeException {
public:
    CXlApiException(int function, int returnCode);
    int GetFunction() const noexcept { return function_; }
    int GetReturnCode() const noexcept { return returnCode_; }

private:
    int function_;
    int returnCode_;
};

// One entry of an exception-to-error map: the run-time type name of an
// exception class (as typeid(...).name() gives it) and the error it becomes.
// A map ends with an entry whose name is null.
struct XlExceptionErrorMapEntry {
    const char* typeName;
    int errorCode;
};

// Compares the name of the exception's exact (most derived) type with each
// name of the map; on the first match makes the result that error value and
// answers true. Derived types do not match their bases' entries.
bool XlMapExceptionToError(const XlExceptionErrorMapEntry* map, CXlOper& result,
                           const CXlRuntimeException& e);
