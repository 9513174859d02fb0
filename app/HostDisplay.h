#pragma once

/** The display the host gives the plug-in, and whether the plug-in may ask the framework for a
    screen. The framework's X11 layer opens the display DISPLAY names, or ":0.0" when none is named:
    in a host started without a display (a render over SSH or by a service, a headless session
    host) a plug-in that asks for a screen (the framework's displays, the clipboard, a window)
    connects to whatever X server runs at ":0", and ends with the host when that server ends (Xlib's
    I/O error handler exits the process). The framework's plug-in message thread asks as it starts,
    before any of the plug-in's own code runs, so the plug-in formats' modules read a display that no
    server answers where the host named none, through a lookup of the environment of their own
    (plugin/PluginModuleLoad.cpp); the host's environment stays as the host set it.
*/
namespace HostDisplay
{
    /** What the plug-in formats read for DISPLAY where the host named no display: a name without a
        display number, which Xlib takes for none (it connects nowhere). */
    inline constexpr const char* nameOfNone = "none";

    /** What the plug-in formats' modules read for DISPLAY when the host's environment holds `named`
        (null when unset): `nameOfNone` where that names no display (unset or empty), so that the
        framework finds no screen instead of connecting to ":0"; otherwise `named` itself. Never in
        the Standalone application, whose window the framework opens on its own default. Any
        thread. */
    const char* displayNameFor(const char* named) noexcept;

    /** True when DISPLAY names a display (set, not empty, not `nameOfNone`): only then does asking
        the framework for a screen reach an X server the host chose. Any thread. */
    bool isNamed();
}
