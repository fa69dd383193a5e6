// What only the platform layer (and its tests) does to a form: raise its
// OnCreate and OnDestroy, forget its window, take the client size its window
// was given. Nothing outside platform/ and tests/ includes this.
#pragma once

#include "platform/forms.h"

namespace platform {

struct FormInternals {
  static void Create(TForm& form) { form.DoCreate(); }
  static void Destroy(TForm& form) { form.DoDestroy(); }
  // The window goes; the next Handle() or Show() makes a new one.
  static void DestroyHandle(TForm& form) { form.DestroyHandle(); }
  // The window system sized the form's window: width x height pixels.
  static void SetClientSizeFromWindow(TForm& form, int width, int height) {
    form.SetClientSizeFromWindow(width, height);
  }
};

}  // namespace platform
