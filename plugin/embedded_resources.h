#pragma once

// The UI templates travel inside the module file, one section per resource,
// named by this prefix and the resource's file name in lower case
// (".mp3res.skin.xml"). The section holds the file's bytes unchanged, so a
// host finds them from the module's handle through the file's section table
// and needs no export for it.
inline constexpr char kEmbeddedResourceSectionPrefix[] = ".mp3res.";
