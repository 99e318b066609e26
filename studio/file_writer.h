// Writing a file of the scene's folder without ever writing through a name the studio did not
// create: the text goes to a new file created exclusively under an unpredictable name in the same
// folder, is flushed to the disk, and only then renamed over the target, so that a link or a file
// placed at any other name is never written, the target itself is replaced (never written
// through), and a failed write leaves it as it was.
#pragma once

#include <filesystem>
#include <string>

namespace apestudio {

// Replaces (or creates) the regular file `target` with `text`. With `backup` and an existing
// target, the target as it was is first kept under the first free name of NAME.bak, NAME.2.bak
// ... NAME.99.bak (an existing backup is never replaced), given in *backup_name. False with the
// reason in *error (one line, naming the file by `shown_name`).
bool ReplaceFileText(const std::filesystem::path& target, const std::string& shown_name,
                     const std::string& text, bool backup, std::string* backup_name,
                     std::string* error);

}  // namespace apestudio
