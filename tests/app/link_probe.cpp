// Compiled only by the test below, for rooms that must not reach the link: the
// build has to refuse it for want of the link's header.
#include "device/modbus.h"
