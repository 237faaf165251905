#include "messages.h"

namespace termline {

void bind_messages()
{
    bindtextdomain("quarrytools", "/usr/share/locale");
    textdomain("quarrytools");
}

}  // namespace termline
