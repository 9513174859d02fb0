// Compiled into the plug-in formats' modules (VST 2, VST3, LV2), not into the Standalone
// application: what runs as a host loads the module, before any entry of the framework's.

#include "app/HostDisplay.h"

namespace
{
    /** The framework's plug-in message thread opens the X connection as it starts, when the host
        makes the first instance: in a host that named no display it would connect to ":0" by itself
        and take the host down with that server. Set as the module loads, before the thread can
        start. */
    [[maybe_unused]] const bool displayNamed = (HostDisplay::nameNoneWhereNoneIsNamed(), true);
}
