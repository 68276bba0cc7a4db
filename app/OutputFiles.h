// OutputFiles: whether the files a run is asked to write at its end can be written at all, so that
// a run that would lose its output is refused before its first frame instead of after its last.
#pragma once

#include <string>

/// True when a file can be written at `path`: it exists and opens for writing, or its folder
/// takes a new file. Leaves nothing behind (a file made to find out is removed). False with the
/// system's reason otherwise. A full device or a later change of the folder is found only
/// when the file is written.
bool outputWritable(const std::string& path, std::string& reason);
