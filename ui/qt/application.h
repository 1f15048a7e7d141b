#pragma once
// The application object's names: the title equals the window caption.

// Call once the QApplication exists.
void SetUpApplication();
