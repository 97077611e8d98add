/*
 * Gives each toolkit exception its message, mostly taken from the numbered CXlMessage texts so the
 * wording lives in one table, and keeps the codes some exceptions carry for their getters.
 * XlMapExceptionToError turns a caught exception into a cell error value by its exact run-time
 * type name.
 */
#include "platform/toolkit/exceptions.h"

#include <cstring>
#include <typeinfo>

#include "platform/toolkit/message.h"
#include "platform/toolkit/xloper.h"

CXlUninitializedOperException::CXlUninitializedOperException()
    : CXlConversionException(std::string(CXlMessage::GetTextA(CXlMessage::Uninitialized))) {}

// The message only states the number (7 gives "Error value 7"); GetErrorCode keeps the number
// itself.
CXlErrorException::CXlErrorException(int errorCode)
    : CXlRuntimeException("Error value " + std::to_string(errorCode)), code_(errorCode) {}

CXlStructuredException::CXlStructuredException(unsigned int code)
    : CXlRuntimeException("Structured exception " + std::to_string(code)), code_(code) {}

CXlIllegalArgumentException::CXlIllegalArgumentException()
    : CXlRuntimeException("Illegal argument") {}
CXlEmptyArrayException::CXlEmptyArrayException()
    : CXlRuntimeException(std::string(CXlMessage::GetTextA(CXlMessage::EmptyArray))) {}
CXlArrayTooLargeException::CXlArrayTooLargeException()
    : CXlRuntimeException(std::string(CXlMessage::GetTextA(CXlMessage::ArrayTooLarge))) {}
CXlOutOfRangeException::CXlOutOfRangeException()
    : CXlRuntimeException(std::string(CXlMessage::GetTextA(CXlMessage::IndexOutOfRange))) {}
CXlBadOperTypeException::CXlBadOperTypeException()
    : CXlRuntimeException(std::string(CXlMessage::GetTextA(CXlMessage::BadOperType))) {}
CXlStringTooLongException::CXlStringTooLongException()
    : CXlRuntimeException("String too long") {}
CXlComException::CXlComException() : CXlRuntimeException("COM failure") {}

// Fills message 23 with both numbers: function 5, code 2 gives "Call to Excel failed: function 5,
// code 2".
CXlApiException::CXlApiException(int function, int returnCode)
    : CXlRuntimeException(CXlMessage::FormatA(
          CXlMessage::ApiFailed, {std::to_string(function), std::to_string(returnCode)})),
      function_(function),
      returnCode_(returnCode) {}

bool XlMapExceptionToError(const XlExceptionErrorMapEntry* map, CXlOper& result,
                           const CXlRuntimeException& e) {
    // A null map maps nothing, and the result is left untouched.
    if (!map) return false;
    // CXlRuntimeException is polymorphic through std::runtime_error, so typeid gives the dynamic
    // type's name, not the name of the reference's type.
    const char* name = typeid(e).name();
    // Walks to the entry with a null name; the first match wins, so an earlier entry shadows a
    // later one with the same name.
    for (; map->typeName; ++map) {
        if (std::strcmp(map->typeName, name) == 0) {
            result.SetError(map->errorCode);
            return true;
        }
    }
    return false;
}
