// Writing an 8-bit RGB image as a PNG file (screenshots).
#pragma once

#include <string>

/// Writes width x height RGB pixels, rows from the top, 3 bytes per pixel without padding.
/// On failure no file is left behind, error says why, and the result is false.
bool writeRgbPng(const char* path, int width, int height, const unsigned char* pixels, std::string& error);
