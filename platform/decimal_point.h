#pragma once
// Numbers with a fraction are written with a full stop, whatever the user's
// regional settings; the toolkit picks the user's locale up at start.

namespace platform {

// Sets the C library's numeric formatting to the "C" locale for the whole process.
void UseFullStopDecimalPoint();

}  // namespace platform
