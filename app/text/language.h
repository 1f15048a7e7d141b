#pragma once
// Which language the faces speak (platform/language_choice.h): the simulator,
// below app/, chooses it the same way.

#include "platform/language_choice.h"

using platform::ApplyLanguage;
using platform::TakeLanguageOption;
using platform::TLanguageChoice;
