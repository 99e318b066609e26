// PNG files through libpng.
#pragma once

#include <string>

#include "scene/image.h"

namespace apescene {

// The widest and tallest picture ReadPng makes.
inline constexpr unsigned kMaximumPngSide = 16384;

// Any PNG (grey, palette, 16-bit...) as A8R8G8B8. False with a message naming the file; files
// are read as file_reading.h says (regular, at most 64 MiB).
bool ReadPng(const std::string& path, Image* image, std::string* error);
// Whether `file` (a PNG file's bytes) starts as a PNG that ReadPng takes, by its header alone
// (its size checked too); false with why in *error.
bool ReadablePngHeader(const std::string& file, std::string* error);
// Writes RGB, or RGBA when `keep_alpha`. False with a message naming the file.
bool WritePng(const std::string& path, const Image& image, bool keep_alpha, std::string* error);
// The same PNG file in *file, made in memory.
bool EncodePng(const Image& image, bool keep_alpha, std::string* file, std::string* error);

}  // namespace apescene
