// The scene file: a JSON description of a world (its gravity, step, camera, bodies and joints;
// docs/scenes.md), read into a SceneDescription and checked. A file that cannot be used gives
// one line that names the file, the line and column of the offending value, the value's path
// and what is wrong with it, e.g.
//   scenes/x.json:12:15: bodies[3].mass: must be a positive number
#pragma once

#include <string>
#include <string_view>

#include "app/SceneDescription.h"

/// Reads and checks the scene file at path. False with one line (no newline) in error: "FILE:
/// reason" when the file cannot be read, "FILE:LINE:COLUMN: PATH: reason" when what it holds
/// cannot be used. out is left as it was on failure.
bool readSceneFile(const std::string& path, SceneDescription& out, std::string& error);

/// The same for text in memory: file names it in messages, and model paths resolve against its
/// folder.
bool readSceneText(std::string_view text, const std::string& file, SceneDescription& out, std::string& error);
