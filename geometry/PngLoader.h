// PNG decoding for textures: every PNG colour type and bit depth is delivered as packed
// 8-bit RGB or RGBA rows, from the top row down.
#pragma once

#include <string>
#include <vector>

/// Largest width or height of a texture image accepted (pixels); larger images are refused
/// before any pixel memory is taken.
inline constexpr unsigned kMaxPngSide = 4096;

/// Decodes the PNG file at path; backslash separators (as model files name their
/// textures) are opened as '/'. Palette, grey, grey + alpha, 16-bit
/// and transparency-chunk images are converted to 8-bit RGB (hasAlpha false) or RGBA
/// (hasAlpha true). Returns the pixels, width x height x (3 or 4) bytes; on failure returns
/// an empty buffer, leaves width = height = 0 and prints one line naming the file and the
/// reason on standard error.
std::vector<unsigned char> loadPng(const std::string& path, int& width, int& height, bool& hasAlpha);
