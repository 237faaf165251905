// Pictures of a configuration dialog as SVG, for people who review or
// translate the module without the desktop shell: the dialog window with
// its title, the widget tree the module built, laid out as the host
// recorded it, and every open capture prompt of that dialog beside it as
// a small window of its own. Plain SVG 1.1 text; the same dialog state
// always gives the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "script.h"

namespace zdh {

// Text made safe inside an XML attribute value or text node: & < > " '
// as entities; tab, line feed and carriage return as character
// references; every other control character as its visible Unicode
// control picture (U+2400 ...) or U+FFFD, since XML cannot carry it; bytes
// that are no UTF-8 as U+FFFD.
std::string xml_escape(std::string_view text);

// The script's `draw FILE.svg` step (`draw -` writes to standard output).
Script::StepInfo draw_step();

}  // namespace zdh
