// Whether the system has a font for the program's own widgets (the status
// bar and the help box), asked of fontconfig, which both Linux backends'
// text goes through (Xft on X11, pango on Wayland).
#pragma once

namespace platform {

// Called by a backend as a widget opens its font. When fontconfig knows no
// font at all, says so once per process (report.h's NoteOnce): the widgets
// are still drawn, without their text. Fontconfig is asked only on the first
// call.
void NoteWhenNoFont();

}  // namespace platform
