#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// What an image's own bytes tell: its type and size in pixels (JPEG and PNG).
struct ImageFacts {
    std::string mimeType;  // "image/jpeg", "image/png"
    int32_t width = 0, height = 0;
};
std::optional<ImageFacts> ImageFactsOf(const std::string& bytes);

// A picture for an ID3v2 tag, with its ID3v2 picture type (3: front cover).
struct Picture {
    int type = 3;
    std::string mimeType;
    std::string bytes;
};

// The most a picture file may hold: more is a mistake, not a cover.
constexpr size_t kMaxPictureByteCount = 16u << 20;

// Reads `argument`, FILE or FILE:TYPE (a type name as PictureTypeName gives it, with '-' for spaces, or
// its number); refuses a file that cannot be read, is larger than kMaxPictureByteCount, or is no JPEG
// or PNG image by its content.
bool LoadPicture(const std::string& argument, Picture& picture, std::string& error);

// "front cover", "back cover", ...; "type N" beyond the list.
std::string PictureTypeName(int type);

}  // namespace cli
