#include "platform/posix/fonts.h"

#include <fontconfig/fontconfig.h>

#include "platform/report.h"

namespace platform {
namespace {

// Whether fontconfig's current configuration lists any font: with none,
// every match fails (Xft opens nothing) or yields a face without glyphs
// (pango draws nothing legible), whatever the name asked for.
bool SystemHasFont() {
  if (!FcInit()) return false;
  FcConfig* config = FcConfigReference(nullptr);
  if (!config) return false;
  const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  const bool any = fonts && fonts->nfont > 0;
  FcConfigDestroy(config);
  return any;
}

}  // namespace

void NoteWhenNoFont() {
  static const bool hasFont = SystemHasFont();
  if (!hasFont) {
    NoteOnce("no-font", "no font found; the status bar and help box are drawn without text");
  }
}

}  // namespace platform
