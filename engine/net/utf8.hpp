#pragma once
// UTF-8 well-formedness, for text that arrives from the network: a string that is not
// valid UTF-8 would make the JSON writer throw later, far from where it came in.
#include <string_view>

namespace velmora::engine {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace velmora::engine
