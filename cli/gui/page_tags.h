#pragma once
#include <string>

#include "cli/tags/tag_fields.h"

namespace cli {

// What a tag of the page writes through the module's editor: the fields it has, every other one empty,
// so that nothing the module's record remembers from elsewhere comes along.
TagFields OnlyTheseFields(TagFields tag);

}  // namespace cli
