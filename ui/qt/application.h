#pragma once
// The application object's names; the window caption is its title.

// Call once the QApplication exists.
void SetUpApplication();
