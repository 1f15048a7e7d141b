#pragma once
// <windows.h> and the common controls as the window includes them.

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The wide calls and resource names throughout.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first
#include <commctrl.h>
