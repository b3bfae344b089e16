// Shift-JIS for expat: the first-byte map and the two-byte converter that describe the
// encoding to the parser, which decodes only UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself.
#pragma once

#include <array>
#include <cstdint>

#include <expat.h>

namespace nv::xml {

// Per byte value: -1 a byte that may not occur, -2 the first byte of a two-byte sequence,
// otherwise the Unicode code of a one-byte character; 0 stands for the byte's own value.
extern const std::array<std::int32_t, 256> ShiftJisByteMap;

// The parser's handler for encodings it does not decode itself: accepts "SHIFT_JIS" in any
// mix of case (returns 1 and fills `info`), declines every other name (returns 0).
int XMLCALL ShiftJisEncodingHandler(void* handlerData, const XML_Char* name, XML_Encoding* info);

// The code of a two-byte sequence by the ANSI code page of the run-time locale (only a
// Japanese one decodes Shift-JIS properly), or -1, which the parser rejects, when the code
// page cannot convert it.
int XMLCALL ShiftJisConvert(void* data, const char* sequence);

}  // namespace nv::xml
