#pragma once
// The faces' texts in the language of the run (app/text/language.h): Tr for a
// text as it is, TrFormat for a text with fmt's {} fields. Both mark the text
// for the catalogues (scripts/extract-texts.sh).

#include "platform/catalogue.h"
#include "platform/tr_format.h"

using platform::FormatShown;
using platform::Tr;
using platform::TrFormat;
