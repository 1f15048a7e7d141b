#pragma once
// Where the program keeps its files: beside the executable where that folder
// can be written (as a portable copy expects), else in the user's own folders.

#include <string>

namespace platform {

// Whether a new file can be made in dir: a probe file is created and removed,
// so the answer holds for this user whatever the permission bits say.
bool DirWritable(const std::string& dir);

// The user's folders of the program, with a trailing separator; empty when
// there is none. Linux: $XDG_STATE_HOME/krt-n56/ (default
// ~/.local/state/krt-n56/) for the log, its archives and fatal.log, and
// $XDG_CONFIG_HOME/krt-n56/ (default ~/.config/krt-n56/) for the settings;
// Windows: %LOCALAPPDATA%\krt-n56\ for both. The state folder is created
// when missing; the settings folder only when create is set, so a program
// that only reads settings leaves no folder behind.
std::string UserStateDir();
std::string UserConfigDir(bool create);

// Where a save dialog starts: the user's documents folder, with a trailing
// separator. Linux: XDG_DOCUMENTS_DIR of user-dirs.dirs when it names a folder
// that exists, else $HOME; Windows: the Documents known folder. Empty when
// there is none.
std::string DocumentsDir();

// The folder of the log, its archives and fatal.log: the executable's when it
// can be written, else UserStateDir() when that can; empty when neither can.
std::string LogDir();

}  // namespace platform
