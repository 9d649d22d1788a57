#pragma once
#include <cstdint>

// Result codes of every interface operation: 0 success, COM-style failure codes.
using tresult = int32_t;

constexpr tresult kResultOk = 0;                                        // S_OK
constexpr tresult kResultFalse = 1;                                     // S_FALSE: a negative answer, not an error
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001);   // E_NOTIMPL
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002);      // E_NOINTERFACE
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057);  // E_INVALIDARG
