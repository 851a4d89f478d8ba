#include "puzzle/patterns.h"

#include <string>

#include "files/selector.h"
#include "mouse/mouse.h"
#include "picture/game_palette.h"
#include "picture/pcx_reader.h"
#include "puzzle/move_history.h"
#include "puzzle/numbers.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/thumbnail.h"
#include "shell/main_screen.h"
#include "shell/message.h"

void LoadPattern() {
  std::string name;
  SelectFile(30, 5, "*.PCX", name);
  if (name == "CANCEL") return;
  LoadChosenPattern(name);
}

void LoadChosenPattern(const std::string& name) {
  Built25 = false;
  Built100 = false;
  ResetMoveHistory();
  // The picture area is replaced, so no patch of the old labels may go back onto it.
  ReleaseNumberPatches();
  ClearWorkAreas();
  HideMouse();
  std::string status;
  std::string palette;
  LoadPcx(130, 40, 490, 290, name + ".pcx", status, palette);
  if (status == PcxStatusNone) {
    // Entries 1-11 of the picture's colour map; 0 stays black and 12-15 the interface's.
    for (int i = 1; i <= 11; ++i) GamePalette.colors[i] = static_cast<uint8_t>(palette[i]);
    ApplyGamePalette();
    PlayListener().PictureLoaded(name);
  } else {
    // A picture whose reading failed part way may have drawn some rows: a failed load shows none.
    ClearWorkAreas();
    PlayListener().PictureFailed();
    ShowMessage("ERROR:", status, 15);
  }
  ShowMouse();
  CaptureThumbnail();
}
