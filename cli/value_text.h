#pragma once
// Values as the window's grid shows them, with a full stop whatever the locale.

#include <cstdint>
#include <string>

std::string LText(double l);                // "%.3f"
std::string TText(double t);                // "%.1f"
std::string VersionText(uint16_t version);  // "%d.%d": high byte, low byte
