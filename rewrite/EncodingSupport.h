#pragma once

// The rewrite's calls take the text's encoding. The UTF-8 forms are being added one call at a time;
// a call that has none yet says so instead of treating UTF-8 bytes as CP932.

#include "textutil/Exception.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

inline void RequireCp932(TextEncoding encoding) {
    if (encoding != TextEncoding::Cp932) throw Exception("UTF-8 texts are not handled here yet");
}

}  // namespace kotobane
