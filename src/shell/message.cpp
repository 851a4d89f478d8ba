#include "shell/message.h"

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"

void ShowMessage(std::string Title, std::string Text, int16_t Colour) {
  HideMouse();
  HeapBlock buffer(ImageSize(220, 150, 425, 190));
  GetImage(220, 150, 425, 190, buffer);
  SetViewPort(220, 150, 425, 190, true);
  ClearViewPort();
  SetViewPort(0, 0, 639, 349, true);
  // A double frame with one black pixel between its lines.
  SetColor(12);
  Rectangle(220, 150, 425, 190);
  Rectangle(222, 152, 423, 188);
  TextColor(15);
  GotoXY(30, 12);
  WriteLn(Title);
  TextColor(Colour);
  GotoXY(30, 13);
  WriteLn(Text);
  // The cursor may move while the message stands; it is hidden again before the restore.
  ShowMouse();
  Delay(2000);
  HideMouse();
  PutImage(220, 150, buffer, CopyPut);
  ShowMouse();
}
