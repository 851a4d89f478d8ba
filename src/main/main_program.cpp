#include "main/main_program.h"

#include <string>

#include "files/file_list.h"
#include "files/selector.h"
#include "keeper/best_wins.h"
#include "keeper/game_keeper.h"
#include "keeper/score_keeper.h"
#include "mouse/mouse.h"
#include "mouse/pointer_keys.h"
#include "picture/game_palette.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/offered_pictures.h"
#include "platform/program.h"
#include "puzzle/build.h"
#include "puzzle/numbers.h"
#include "puzzle/patterns.h"
#include "puzzle/play.h"
#include "puzzle/play_events.h"
#include "puzzle/puzzle_state.h"
#include "puzzle/saved_game.h"
#include "puzzle/thumbnail.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "shell/shell_state.h"

int16_t MenuChoice = 0;
int16_t ColumnOffset = 0;
ExitProcedure PreviousExitHook = nullptr;

namespace {

// The two start-up stops: a line on a cleared text screen, then back to DOS.
[[noreturn]] void StopInTextMode(const std::string& message) {
  ClrScr();
  TextColor(15);
  GotoXY(20, 12);
  WriteLn(message);
  Halt(0);
}

// The menu's buttons for the keys, from the top: each selects in its band, the pointer goes to
// the middle of its face.
constexpr PointerStop MenuStop(int16_t k) {
  return {10, static_cast<int16_t>(15 + 20 * k), 100, static_cast<int16_t>(35 + 20 * k),
          55, static_cast<int16_t>(23 + 20 * k)};
}
constexpr PointerStop MenuStops[] = {MenuStop(1), MenuStop(2), MenuStop(3), MenuStop(4),
                                     MenuStop(5), MenuStop(6), MenuStop(7), MenuStop(9)};

}  // namespace

bool ReadMenuKeys() {
  for (;;) {
    const PointerKey key = ReadPointerKeys(MenuStops);
    if (key == PointerKey::Click) return true;
    if (key != PointerKey::Help) return false;
    PlayListener().HelpAsked();
  }
}

void CheckMouse() {
  ResetMouse(MousePresence);
  if (!MousePresence.Installed) StopInTextMode("Sorry - Requires mouse.");
}

void RegisterGraphicsDriver() {
  if (RegisterBGIdriver(EgaVgaDriverImage) < 0) StopInTextMode("Graphics board required - Program aborted.");
}

void OpenGraphics() {
  UseBiosOutput();
  // The old hook is saved before CloseGraphics takes its place; CloseGraphics puts it back first,
  // so EXIT's own call is not repeated by Halt.
  PreviousExitHook = ExitProc;
  ExitProc = CloseGraphics;
  int driver = EgaDriver;
  int mode = EgaHighMode;
  InitGraph(driver, mode, " ");
  ClearDevice();
}

void CloseGraphics() {
  // Every way out passes here while the screen still shows the game.
  KeepGameNow();
  ExitProc = PreviousExitHook;
  ClearDevice();
  CloseGraph();
  ClrScr();
}

void CheckMenuColumn() {
  // With -9 the rows 1 to 9 sum to -8 to 0, none of them a command, so a click outside x 10 to 100
  // does nothing.
  ColumnOffset = -9;
  GetMouseState(MouseInfo);
  ClickX = MouseInfo.X;
  if (ClickX > 9 && ClickX < 101) ColumnOffset = 0;
}

// Rows of 20 pixels from y = 35; neighbouring bands share a row and the later test wins.
void GetMenuChoice() {
  MenuChoice = 0;
  GetMouseState(MouseInfo);
  ClickY = MouseInfo.Y;
  // y = 55 fits k = 1 (35 to 55) and k = 2 (55 to 75), so 2 stays; y 176 to 194 fits none and
  // leaves 0.
  for (int16_t k : {1, 2, 3, 4, 5, 6, 7, 9})
    if (ClickY > 14 + 20 * k && ClickY < 36 + 20 * k) MenuChoice = static_cast<int16_t>(ColumnOffset + k);
}

void RunMenuCommand(int16_t choice) {
  switch (choice) {
    case 1: LoadPattern(); break;
    case 2: BuildPuzzle(); break;
    case 3: PlayPuzzle(); break;
    case 4: LoadGame(); break;
    case 5: SaveGame(); break;
    case 6: ViewThumbnail(); break;
    case 7: ToggleNumbers(); break;
    case 9: CloseGraphics(); Halt(0);
    default: break;
  }
}

void MainProgram() {
  ResetPuzzleState();
  // The folder is this game's alone: what games that are gone left half done is put right.
  TidySavedGame();
  TidyKeptGame();
  TidyBestWins();
  CheckMouse();
  ClearThumbnail();
  RegisterGraphicsDriver();
  OpenGraphics();
  // The score keeper hears the commands from here on; the window shows its title.
  AttachScoreKeeper();
  InitBlockText();
  InitGamePalette();
  ApplyGamePalette();
  // The face is drawn on page 0 while page 1 is on view, then shown in one step.
  SetVisualPage(1);
  SetActivePage(0);
  Delay(100);
  DrawMainScreen();
  DrawButtons();
  DrawMenuLabels(0);
  DrawDatePanel(5, 4, 13, 15, 14, 0);
  UpdateDatePanel(12);
  DrawTimePanel(540, 4, 13, 15, 14, 0);
  UpdateTimePanel(12);
  ShowSplash();
  SetVisualPage(0);
  BringBackKeptGame();
  SetMousePos(105, 85);
  std::string offered;
  for (;;) {
    SetMouseXRange(0, 639);
    SetMouseYRange(0, 349);
    UseHandCursor();
    ShowMouse();
    // A click, or Enter or Space where the keys have put the pointer.
    bool clicked = false;
    do {
      UpdateTimePanel(12);
      PlayListener().MenuPassed();
      KeepGameWhenDue();
      GetButtonRelease(0, MouseInfo);
      clicked = MouseInfo.Count != 0 || ReadMenuKeys();
      // A picture handed over from outside while the menu waits loads as one chosen in PATTERNS.
      if (!clicked && TakeOfferedPicture(offered)) LoadChosenPattern(offered);
    } while (!clicked);
    CheckMenuColumn();
    GetMenuChoice();
    if ((MenuChoice >= 1 && MenuChoice <= 7) || MenuChoice == 9)
      FlashButton(10, static_cast<int16_t>(15 + 20 * MenuChoice));
    RunMenuCommand(MenuChoice);
    // NUMBER and VIEW change what the kept game shows.
    KeptGameChanged();
  }
}

void ResetGameState() {
  MenuChoice = 0;
  ColumnOffset = 0;
  PreviousExitHook = nullptr;
  ResetShellState();
  ResetMouseState();
  ResetPuzzleState();
  ClearThumbnail();
  ResetPanels();
  ResetFileList();
  ResetSelector();
  ResetGamePalette();
  ResetPcxReader();
  ResetScoreKeeper();
}

int RunGame(Host& host) {
  // Globals outlive a run, so a second run in the same process needs this first.
  ResetGameState();
  return RunDosProgram(host, MainProgram);
}
