#pragma once
// A libzip destination that writes straight into a file we opened. libzip's own
// file destination names its temporary file with random numbers from libcrypto,
// whose exit-time clean-up can run before the log's last rotation: this one
// needs no randomness at all.

#include <zip.h>

#include "platform/native_handle.h"

// Creates a writable source on file (not owned); null on failure.
zip_source_t* CreateFileSink(platform::NativeHandle file, zip_error_t* error);
