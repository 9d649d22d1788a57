#pragma once
#include <string>

namespace apphost {

// The bytes of the resource `name` (matched without regard to case) that the
// module loaded at `moduleHandle` carries in its file. False when the handle
// names no loaded module or the module has no such resource.
bool FindModuleResource(void* moduleHandle, const std::u16string& name, std::string& bytes);

}  // namespace apphost
