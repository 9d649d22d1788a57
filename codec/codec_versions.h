#pragma once
#include <string>

namespace codec {

// Version-number texts of the encoding and decoding libraries, as they report them.
std::string EncoderVersionNumber();
std::string DecoderVersionNumber();

}  // namespace codec
