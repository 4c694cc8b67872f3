// A small custom control for the Qt tests: it paints a known picture and records every
// hook the framework calls, so a test can drive it with real Qt input and check both.
#pragma once

#include <string>
#include <vector>

#include "Framework/Controls.h"

namespace kirva::test {

// The picture: white, a one-pixel black frame on the outer ring of the client area, a red
// block at (10, 10)-(30, 20), a blue horizontal line at y = 25 from x = 5 to 35 (end not
// drawn) and a green pixel at (40, 5).
class TTestControl : public TCustomControl {
public:
  explicit TTestControl(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {
    SetBounds(0, 0, 120, 80);
  }

  std::vector<std::string> Log;
  int Paints = 0;
  bool StartDragOnPress = false;

  using TCustomControl::Canvas;

protected:
  void Paint() override {
    ++Paints;
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWhite);
    C->Pen()->SetColor(clBlack);
    C->Rectangle(0, 0, ClientWidth(), ClientHeight());
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(10, 10, 30, 20));
    C->Pen()->SetColor(clBlue);
    C->MoveTo(5, 25);
    C->LineTo(35, 25);
    C->SetPixels(40, 5, clLime);
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Log.push_back("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " +
                  std::to_string(X) + "," + std::to_string(Y));
    if (StartDragOnPress && Button == mbLeft) BeginDrag(false, 4);
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Log.push_back("up " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " +
                  std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    Log.push_back("move " + std::to_string(Shift.Bits()) + " " + std::to_string(X) + "," +
                  std::to_string(Y));
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void DblClick() override {
    Log.push_back("dblclick");
    TCustomControl::DblClick();
  }
  void Click() override {
    Log.push_back("click");
    TCustomControl::Click();
  }
  void KeyDown(TKey& Key, TShiftState Shift) override {
    Log.push_back("keydown " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char32_t& Key) override {
    Log.push_back("keypress " + std::to_string(static_cast<unsigned>(Key)));
    TCustomControl::KeyPress(Key);
  }
  void KeyUp(TKey& Key, TShiftState Shift) override {
    Log.push_back("keyup " + std::to_string(Key));
    TCustomControl::KeyUp(Key, Shift);
  }
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override {
    Log.push_back("wheeldown");
    return TCustomControl::DoMouseWheelDown(Shift, MousePos) || true;
  }
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override {
    Log.push_back("wheelup");
    return TCustomControl::DoMouseWheelUp(Shift, MousePos) || true;
  }
  void DoEnter() override {
    Log.push_back("enter");
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Log.push_back("exit");
    TCustomControl::DoExit();
  }
  void Resize() override {
    Log.push_back("resize " + std::to_string(Width()) + "x" + std::to_string(Height()));
    TCustomControl::Resize();
  }
  TCursor CursorAt(int X, int Y) override { return X < 10 ? crHSplit : TCustomControl::CursorAt(X, Y); }
};

// True when Log holds Entry.
inline bool Logged(const std::vector<std::string>& Log, const std::string& Entry) {
  for (const auto& L : Log)
    if (L == Entry) return true;
  return false;
}

}  // namespace kirva::test
