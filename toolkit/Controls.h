#pragma once
// The controls a window is made of. Each takes its design, position, size, texts and looks,
// as one designated-initialiser table, and is owned by its form.
#include <span>

#include "Core.h"
#include "Picture.h"

class QWidget;

// Colours as 0x00BBGGRR, and the system colours that follow the desktop's palette.
enum TColor : std::uint32_t {
  clRed = 0x0000FF,
  clGreen = 0x008000,
  clBlue = 0xFF0000,
  clWindowText = 0x80000008,
  clBtnFace = 0x8000000F,
};
constexpr TColor RGB(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

enum TCursor { crDefault, crHandPoint };
enum TScrollStyle { ssNone, ssVertical };

struct TFontDesign {
  TColor Color = clWindowText;
  bool Underline = false;
};

// A visible control: a child of its form or of a group box.
class TControl : public TComponent {
 public:
  ~TControl() override;

 protected:
  explicit TControl(TComponent* AOwner);
  // Puts the control's widget into its parent at the designed place (scaled with the font).
  void Attach(QWidget* widget, TControl* Parent, int Left, int Top, int Width, int Height,
              bool Visible, bool Enabled);
  QWidget* Widget() const { return widget_; }

  virtual int GetLeft() const;
  virtual void SetLeft(const int& value);
  virtual int GetTop() const;
  virtual void SetTop(const int& value);
  virtual int GetWidth() const;
  virtual void SetWidth(const int& value);
  virtual int GetHeight() const;
  virtual void SetHeight(const int& value);
  virtual bool GetVisible() const;
  virtual void SetVisible(const bool& value);
  virtual bool GetEnabled() const;
  virtual void SetEnabled(const bool& value);

 public:
  Property<&TControl::GetLeft, &TControl::SetLeft> Left{this};
  Property<&TControl::GetTop, &TControl::SetTop> Top{this};
  Property<&TControl::GetWidth, &TControl::SetWidth> Width{this};
  Property<&TControl::GetHeight, &TControl::SetHeight> Height{this};
  Property<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
  Property<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};

  // The form the control sits on.
  class TForm* Form() const;
  // Place in the window's tab order; -1 places it after the numbered ones.
  int TabOrder() const { return tabOrder_; }

 protected:
  int tabOrder_ = -1;

 private:
  friend QWidget* WidgetOf(const TControl* control);
  QWidget* widget_ = nullptr;
};

// The Qt widget that draws a control or form; for the toolkit and its tests only.
QWidget* WidgetOf(const TControl* control);

// A text. With AutoSize (the default) it fits its caption on one line, keeping its left edge;
// without it, it keeps its size, wraps at spaces when WordWrap is set and cuts off the rest.
class TLabel : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 65, Height = 13;
    String Caption{};
    TFontDesign Font{};
    TCursor Cursor = crDefault;
    bool AutoSize = true;
    bool WordWrap = false;
    bool Visible = true;
    bool Enabled = true;
    TNotifyEvent OnClick{};
  };
  TLabel(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
  TNotifyEvent OnClick;

 private:
  void AdjustBounds();
  bool autoSize_;
  bool wordWrap_;
};

class TButton : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 75, Height = 25;
    String Caption{};
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
    TNotifyEvent OnClick{};
  };
  TButton(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TButton::GetCaption, &TButton::SetCaption> Caption{this};
  TNotifyEvent OnClick;
};

// A framed box with a caption; a parent for the controls inside it.
class TGroupBox : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 185, Height = 105;
    String Caption{};
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TGroupBox(TComponent* AOwner, const Design& design);

 private:
  String GetCaption() const;
  void SetCaption(const String& value);

 public:
  Property<&TGroupBox::GetCaption, &TGroupBox::SetCaption> Caption{this};
};

// A multi-line text that wraps at its width.
class TMemo : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 185, Height = 89;
    String Text{};
    bool ReadOnly = false;
    TScrollStyle ScrollBars = ssNone;
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TMemo(TComponent* AOwner, const Design& design);

 private:
  String GetText() const;
  void SetText(const String& value);

 public:
  Property<&TMemo::GetText, &TMemo::SetText> Text{this};
};

// A picture. With AutoSize the control takes the picture's size.
class TImage : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 105, Height = 105;
    std::span<const unsigned char> Picture{};  // JPEG bytes carried by the program
    bool AutoSize = false;
    bool Visible = true;
    bool Enabled = true;
    String Description{};  // what the picture shows, in words, for players who cannot see it
  };
  TImage(TComponent* AOwner, const Design& design);

  const TJPEGImage& Picture() const;
  const String Description;

 private:
  // The picture is decoded when it is first needed, mostly when it first comes into view:
  // the windows that start hidden, and the parts of a window beyond its edges, cost
  // nothing at start-up.
  std::span<const unsigned char> bytes_;
  mutable TJPEGImage picture_;
  mutable bool decoded_ = false;
};

// A horizontal bar. A Position outside Min..Max is stored as the nearest end.
class TProgressBar : public TControl {
 public:
  struct Design {
    TControl* Parent = nullptr;
    int Left = 0, Top = 0, Width = 150, Height = 17;
    int Min = 0, Max = 100, Position = 0;
    int TabOrder = -1;
    bool Visible = true;
    bool Enabled = true;
  };
  TProgressBar(TComponent* AOwner, const Design& design);

 private:
  int GetMin() const { return min_; }
  void SetMin(const int& value);
  int GetMax() const { return max_; }
  void SetMax(const int& value);
  int GetPosition() const { return position_; }
  void SetPosition(const int& value);
  void Update();

 public:
  Property<&TProgressBar::GetMin, &TProgressBar::SetMin> Min{this};
  Property<&TProgressBar::GetMax, &TProgressBar::SetMax> Max{this};
  Property<&TProgressBar::GetPosition, &TProgressBar::SetPosition> Position{this};

 private:
  int min_, max_, position_;
};

// Stands for the application manifest that asks for the system's themed controls;
// it has no behaviour while the program runs.
class TXPManifest : public TComponent {
 public:
  explicit TXPManifest(TComponent* AOwner) : TComponent(AOwner) {}
};
