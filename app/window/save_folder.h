#pragma once
// Where the window's save dialogs start: the folder of the last file saved
// (kept in the settings file from one run to the next), else the user's
// documents folder. The window's thread only; nothing here fails.

#include <string>

// The path a save dialog proposes for a file called name.
std::string ProposedSavePath(const std::string& name);

// The folder of path, chosen in a save dialog, is where the next one starts.
void RememberSaveFolder(const std::string& path);

// The folder remembered, with its trailing separator; empty for none. Set
// from the settings file at start-up.
const std::string& LastSaveFolder();
void SetLastSaveFolder(const std::string& folder);
