// Full-screen animation of a turning lattice of coloured cubes. It reads no
// arguments, files or settings; Esc or the window manager closes it.
#include "app/Unit1.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
