// The saver's settings dialog (win32.h's DialogLayout): a dialog template
// made in memory, each slider a comctl32 trackbar between its label and the
// text of its value, each switch a check box, run by the system's dialog
// manager (tab order as the rows go, mnemonics, Enter and Esc).
#include <windows.h>

#include <commctrl.h>

#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

// Control i of the layout is the item kControlId + i, its label kLabelId + i,
// the text of its value kValueId + i.
constexpr WORD kControlId = 100, kLabelId = 200, kValueId = 300, kDefaultsId = 10;
constexpr WORD kButton = 0x0080, kStatic = 0x0082;  // the predefined classes' atoms

// Layout in dialog units.
constexpr short kMargin = 7, kWidth = 262;
constexpr short kSliderRow = 20, kCheckRow = 13, kButtonWidth = 50, kButtonHeight = 14;
constexpr short kLabelWidth = 100, kTrackWidth = 100, kTrackHeight = 15;

// A DLGTEMPLATE with its items, as 16-bit words (each part DWORD-aligned).
class Template {
 public:
  // The pushes follow the field order of a DLGTEMPLATE, so none can move. `items` must equal the
  // number of Item calls that follow, because the dialog manager reads that many.
  Template(const std::wstring& title, DWORD style, short width, short height, WORD items) {
    Dword(style);
    Dword(0);  // extended style
    words_.push_back(items);
    Shorts({0, 0, width, height});
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the dialog class
    Text(title);
    // Present only because the caller's style has DS_SETFONT; without that flag these words would
    // be read as part of the first item.
    words_.push_back(8);  // DS_SETFONT: the point size and face
    Text(L"MS Shell Dlg");
  }

  void Item(DWORD style, short x, short y, short width, short height, WORD id, WORD atom,
            const std::wstring& text) {
    Begin(style, x, y, width, height, id);
    // 0xFFFF says that the next word is a class atom; the other overload writes the class by name
    // instead.
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    End(text);
  }
  void Item(DWORD style, short x, short y, short width, short height, WORD id,
            const wchar_t* className, const std::wstring& text) {
    Begin(style, x, y, width, height, id);
    Text(className);
    End(text);
  }

  // Take the pointer after the last Item call, since a growing vector may move its storage.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;  // new's storage, aligned for a DWORD

  void Dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void Shorts(std::initializer_list<short> values) {
    for (short v : values) words_.push_back(static_cast<WORD>(v));
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }
  void Begin(DWORD style, short x, short y, short width, short height, WORD id) {
    // Each item must start on a DWORD boundary: after 13 words, one zero word moves the start to
    // word 14, byte 28.
    if (words_.size() % 2 != 0) words_.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Shorts({x, y, width, height});
    words_.push_back(id);
  }
  void End(const std::wstring& text) {
    Text(text);
    words_.push_back(0);  // no creation data
  }
};

// Null until WM_INITDIALOG has stored the pointer, so handlers of messages that may come earlier
// check it.
DialogLayout* LayoutOf(HWND dialog) {
  return reinterpret_cast<DialogLayout*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void ShowValue(HWND dialog, const DialogLayout& layout, std::size_t i, int position) {
  SetDlgItemTextW(dialog, kValueId + static_cast<int>(i),
                  Wide(layout.valueText(i, position)).c_str());
}

// Sets every control to its position (`defaults`: its default position).
void SetControls(HWND dialog, const DialogLayout& layout, bool defaults) {
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const DialogControl& c = layout.controls[i];
    const int position = defaults ? c.defaultPosition : c.position;
    const int id = kControlId + static_cast<int>(i);
    if (c.slider) {
      // Setting the position from code sends no WM_HSCROLL, so the value's text has to be
      // refreshed by hand.
      SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
      ShowValue(dialog, layout, i, position);
    } else {
      CheckDlgButton(dialog, id, position != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

// Runs on the DialogLayout passed as the creation parameter. TRUE means the message was handled;
// FALSE leaves it to the dialog manager.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      const DialogLayout& layout = *reinterpret_cast<DialogLayout*>(lparam);
      for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const DialogControl& c = layout.controls[i];
        if (!c.slider) continue;
        const int id = kControlId + static_cast<int>(i);
        // The ranges must be set before SetControls, because a trackbar clamps its position to its
        // current range: with the initial 0 to 100, a position of 150 would end up as 100.
        SendDlgItemMessageW(dialog, id, TBM_SETRANGEMIN, FALSE, c.min);
        SendDlgItemMessageW(dialog, id, TBM_SETRANGEMAX, FALSE, c.max);
        SendDlgItemMessageW(dialog, id, TBM_SETLINESIZE, 0, 1);
        SendDlgItemMessageW(dialog, id, TBM_SETPAGESIZE, 0, c.page);
      }
      SetControls(dialog, layout, false);
      return TRUE;  // the focus to the first control
    }
    case WM_HSCROLL: {
      const DialogLayout* layout = LayoutOf(dialog);
      // A trackbar passes its own handle in lParam. The position is asked of it below because
      // wParam carries one only for thumb drags.
      const auto track = reinterpret_cast<HWND>(lparam);
      const int id = GetDlgCtrlID(track);
      // The id becomes an index into the controls: with three of them, only 100 to 102 pass.
      if (layout == nullptr || id < kControlId ||
          id >= kControlId + static_cast<int>(layout->controls.size())) {
        return FALSE;
      }
      ShowValue(dialog, *layout, static_cast<std::size_t>(id - kControlId),
                static_cast<int>(SendMessageW(track, TBM_GETPOS, 0, 0)));
      return TRUE;
    }
    case WM_COMMAND: {
      DialogLayout* layout = LayoutOf(dialog);
      if (layout == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          // The layout's positions change only here, so cancelling has nothing to undo.
          for (std::size_t i = 0; i < layout->controls.size(); ++i) {
            DialogControl& c = layout->controls[i];
            const int id = kControlId + static_cast<int>(i);
            c.position = c.slider
                             ? static_cast<int>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0))
                         : IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1
                                                                         : 0;
          }
          EndDialog(dialog, 1);
          return TRUE;
        // Esc and the caption's close button arrive as IDCANCEL too.
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kDefaultsId:
          // Changes only what the dialog shows and leaves it open; the defaults reach the layout
          // if the user then presses OK.
          SetControls(dialog, *layout, true);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

int RunSettingsDialog(Handle owner, DialogLayout& layout) {
  // Registers the trackbar class; without it the slider items could not be created and the dialog
  // would not open.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // Three sliders and two check boxes put the checks at 7 + 60 = 67 and the buttons at 67 + 26 + 7
  // = 100, for a height of 121. They make 9 + 2 + 3 = 14 items: three per slider, one per check
  // box and the three buttons.
  short sliders = 0, checks = 0;
  for (const DialogControl& c : layout.controls) ++(c.slider ? sliders : checks);
  const short checksTop = static_cast<short>(kMargin + sliders * kSliderRow);
  const short buttonsTop = static_cast<short>(checksTop + checks * kCheckRow + kMargin);
  const short height = static_cast<short>(buttonsTop + kButtonHeight + kMargin);
  const WORD items = static_cast<WORD>(sliders * 3 + checks + 3);
  Template t(Wide(layout.title),
             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, kWidth,
             height, items);

  const short trackLeft = kMargin + kLabelWidth;
  const short valueLeft = trackLeft + kTrackWidth + 3;
  short y = kMargin;
  // Sliders come first and check boxes after them, whatever their order in the layout. Ids still
  // use the layout's index, which DialogProc relies on, and the order of the Item calls is the tab
  // order.
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const DialogControl& c = layout.controls[i];
    const WORD id = static_cast<WORD>(kControlId + i);
    if (!c.slider) continue;
    // The label comes right before its trackbar because a static's mnemonic moves the focus to the
    // next control that can take it.
    t.Item(SS_LEFT, kMargin, y + 3, kLabelWidth - 3, 8, static_cast<WORD>(kLabelId + i), kStatic,
           Wide(c.label + ":"));
    t.Item(WS_TABSTOP | WS_GROUP | TBS_HORZ | TBS_NOTICKS, trackLeft, y, kTrackWidth, kTrackHeight,
           id, TRACKBAR_CLASSW, L"");
    // Starts at 210 and is 45 units wide, up to the right margin. SS_NOPREFIX shows an "&" in the
    // value as it is. The text stays empty until SetControls fills it.
    t.Item(SS_LEFT | SS_NOPREFIX, valueLeft, y + 3, kWidth - kMargin - valueLeft, 8,
           static_cast<WORD>(kValueId + i), kStatic, L"");
    y = static_cast<short>(y + kSliderRow);
  }
  // `y` goes on from the last slider row, so it starts at `checksTop`.
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const DialogControl& c = layout.controls[i];
    if (c.slider) continue;
    t.Item(WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kMargin, y, kWidth - 2 * kMargin, 10,
           static_cast<WORD>(kControlId + i), kButton, Wide(c.label));
    y = static_cast<short>(y + kCheckRow);
  }
  t.Item(WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kMargin, buttonsTop, kButtonWidth, kButtonHeight,
         kDefaultsId, kButton, L"&Defaults");
  // OK spans 151 to 201 and Cancel starts at 205, which leaves a gap of 4 units.
  t.Item(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, kWidth - 2 * (kMargin + kButtonWidth) + 3,
         buttonsTop, kButtonWidth, kButtonHeight, IDOK, kButton, L"OK");
  t.Item(WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kWidth - kMargin - kButtonWidth, buttonsTop,
         kButtonWidth, kButtonHeight, IDCANCEL, kButton, L"Cancel");

  // Modal: it returns only once the dialog has ended, so the local template and the caller's
  // layout outlive every use DialogProc makes of them.
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), static_cast<HWND>(owner),
                              DialogProc, reinterpret_cast<LPARAM>(&layout));
  // EndDialog's 1 means OK and -1 that the dialog could not be made; any other result counts as
  // cancelled.
  return result == -1 ? -1 : result == 1 ? 1 : 0;
}

}  // namespace win32
